// The host's return-code pairs of the sign-on exchanges as return codes.
#include "platform/return_codes.hpp"
#include "signon/PiSySocket.hpp"

namespace tqz::signon {

// Reduces the primary and secondary codes of a host reply to one return code by a switch on the
// primary, and looks up a password level's encryption type in a small table. Neither function
// keeps state. Pairs outside the known ones still give a nonzero code, mostly 8007, so only
// primary 0 counts as success.
unsigned int mapHostRC(std::uint16_t primary, std::uint16_t secondary, bool kerberos) {
  // Indexed by the secondary code minus 1 and not in numeric order: 3/7 gives 8264, 3/8 gives
  // 8263.
  static const unsigned int kPrimary3[19] = {8257, 8258, 8259, 8260, 8261, 8262, 8264, 8263, 8267, 8268,
                                             8002, 8270, 8003, 8007, 8266, 8271, 8272, 8273, 8274};
  switch (primary) {
    case 0: return 0;
    case 1:
      if (secondary == 7) return 8015;
      if (secondary == 8) return 8004;
      return 8006;
    case 2:
      if (secondary == 1) return kerberos ? 8058 : 8001;
      if (secondary == 2) return 8011;
      return 8007;
    case 3:
      if (secondary >= 1 && secondary <= 19) return kPrimary3[secondary - 1];
      return 8007;
    case 4: return 8007;
    case 5: return secondary == 4 ? 8027 : 8026;
    case 6:
      if (secondary == 1) return 8070;
      if (secondary == 2) return 8071;
      if (secondary == 3 || secondary == 4) return 8006;
      if (secondary == 5) return 8072;
      if (secondary >= 6 && secondary <= 12) return 8057;
      if (secondary >= 13 && secondary <= 15) return 8058;
      return 8007;
    default: return 8007;
  }
}

std::uint8_t encryptionType(unsigned int level) {
  static const std::uint8_t kTypes[5] = {1, 1, 3, 3, 7};
  return level < 5 ? kTypes[level] : 0;
}

}  // namespace tqz::signon
