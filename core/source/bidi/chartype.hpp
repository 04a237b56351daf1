// Character classes of the reordering, mirrors and small text helpers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tqz::bidi {

// Character classes.
constexpr std::uint8_t kParagraph = 0;
constexpr std::uint8_t kSegment = 1;
constexpr std::uint8_t kLeft = 2;
constexpr std::uint8_t kRight = 3;
constexpr std::uint8_t kEuroDigit = 4;
constexpr std::uint8_t kArabicDigit = 5;
constexpr std::uint8_t kEuroTerminator = 6;
constexpr std::uint8_t kEuroSeparator = 7;
constexpr std::uint8_t kCommonSeparator = 8;
constexpr std::uint8_t kWhiteSpace = 9;
constexpr std::uint8_t kNeutral = 10;
constexpr std::uint8_t kFormat = 11;
constexpr std::uint8_t kArabicLetter = 12;
constexpr std::uint8_t kNonSpacing = 13;

std::uint8_t getchtype(std::uint32_t code);
// 1 when the first (last) strong character is left to right, 2 when right to
// left, 0xFFFFFFFF when the text has none.
std::uint32_t OrientFirstStrongChar(const std::uint32_t* text, std::size_t count);
std::uint32_t OrientLastStrongChar(const std::uint32_t* text, std::size_t count);
std::uint32_t UCQSYMM(std::uint32_t code);
// 0 for a non-spacing mark, 1 otherwise.
int UCQSPAC(std::uint32_t code);

void InvertMap(std::uint64_t* map, std::size_t from, std::size_t to);
void InvertBuffer(std::uint32_t* text, std::size_t count);
void uCharInvert(unsigned char* bytes, std::size_t count);
void wCharInvert(std::uint32_t* text, std::size_t count, int swap);
void FillMappingBuffer(std::uint64_t* map, const std::uint32_t* positions, const unsigned char* lead,
                       std::size_t count, bool expand);

}  // namespace tqz::bidi
