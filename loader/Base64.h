// Base64 (RFC 4648 alphabet) as documents embed pixel data. Decoding stops
// at the first "=" or at any character outside the alphabet (white space and
// line breaks included); a trailing group of k characters gives k - 1 bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

std::vector<uint8_t> Base64Decode(std::string_view text);
