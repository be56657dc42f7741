#pragma once

#include <QRgb>
#include <QSize>
#include <cstdint>

// Screen pixels for every value of a value type under a linear window, worked out as the toolkit works out its own
// 8-bit rendering (the same borders, slope and truncation), so a picture mapped through the table equals the
// toolkit's. The returned pointer is indexed by the value itself, from the type's lowest to its highest.
// The last few tables are kept: the images of a page mostly share one window, and a window drag moves it for
// them all at once. The pointer stays valid until the next call. User-interface thread only.
const QRgb* windowTable(int typeLowest, int typeHighest, double level, double width, bool invert);

// Screen pixels for a rectangle of values, rows stride values apart, through a table from windowTable() of their
// type, into rows outStride pixels apart. A table of a one-byte type spans the whole type.
void mapThroughTable(const std::uint8_t* values, int stride, QSize size, const QRgb* table, QRgb* out, int outStride);
void mapThroughTable(const std::int8_t* values, int stride, QSize size, const QRgb* table, QRgb* out, int outStride);
void mapThroughTable(const std::uint16_t* values, int stride, QSize size, const QRgb* table, QRgb* out, int outStride);
void mapThroughTable(const std::int16_t* values, int stride, QSize size, const QRgb* table, QRgb* out, int outStride);
