#pragma once
// Reading texts out of a message file: a 32-bit resource-only module whose
// string tables hold the texts by number. Pure functions over the bytes of the
// file, so that every offset and size taken from the file is checked against
// the bytes actually there; a damaged or hostile file reads as "no text".
#include <cstddef>
#include <cstdint>

namespace tqz::nls::mri {

// Where the string tables of one module lie, as file offsets.
struct StringTables {
  std::size_t resourceBase = 0;  // start of the resource section in the file
  std::size_t stringDir = 0;     // the directory of the string-table blocks
  std::int64_t rvaToFile = 0;    // add to a virtual address to get its file offset
};

// Checks the module headers and finds the directory of the string tables.
// False when the bytes are no module of that kind or hold no string table.
bool locateStringTables(const unsigned char* image, std::size_t size, StringTables& where);

// The UTF-16LE code units of text id (units points into the image, count is
// in units). False when its block or the text is missing or empty, or when
// anything on the way lies outside the image or outside the block's data.
bool findText(const unsigned char* image, std::size_t size, const StringTables& where,
              unsigned int id, const unsigned char** units, std::size_t* count);

}  // namespace tqz::nls::mri
