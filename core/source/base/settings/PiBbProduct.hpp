#pragma once
// The product's keyword object and the per-user folder of the product.
#include "base/settings/PiBbIdentifierBasedKeyWord.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiBbProduct : public PiBbIdentifierBasedKeyWord {
 public:
  PiBbProduct();
  ~PiBbProduct() override;

  // $HOME + "/.TalvexAccess"; the folder is made (0700) on the first call of
  // the process.
  static PiNlString getUserProductPath();
  static bool did_mkdir;
};
