#pragma once

#include <array>
#include <cstdint>
#include <utility>

namespace qx::test {

// The colours the built-in pictures are drawn for, as 8-bit red, green, blue.
struct ReferenceColour {
    int number;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

inline constexpr std::array<ReferenceColour, 31> kReferenceColours = {{
    {0, 0, 0, 0},        {7, 171, 171, 171},   {8, 87, 87, 87},    {17, 239, 239, 239},
    {24, 119, 119, 119}, {25, 103, 103, 103},  {26, 87, 87, 87},   {27, 71, 71, 71},
    {28, 55, 55, 55},    {35, 255, 127, 127},  {39, 255, 0, 0},    {45, 115, 0, 0},
    {52, 255, 171, 95},  {55, 255, 123, 0},    {61, 115, 59, 0},   {70, 255, 247, 35},
    {71, 255, 235, 0},   {79, 67, 67, 0},      {100, 99, 255, 95}, {103, 0, 255, 0},
    {110, 7, 91, 0},     {147, 127, 131, 255}, {151, 0, 7, 255},   {158, 0, 0, 91},
    {165, 191, 67, 255}, {167, 171, 0, 255},   {174, 55, 0, 91},   {180, 255, 95, 255},
    {183, 255, 0, 255},  {191, 67, 0, 67},     {255, 0, 0, 0},
}};

// The colour ramps, first and last number: within each a higher number is darker.
inline constexpr std::array<std::pair<int, int>, 8> kRamps = {{
    {17, 28},
    {35, 45},
    {52, 61},
    {70, 79},
    {100, 110},
    {147, 158},
    {165, 174},
    {180, 191},
}};

}  // namespace qx::test
