#pragma once
// Byte work on key texts sixteen bytes at a time: a full-text key is read and
// upper-cased for every match a search shows. All leave bytes of 128 and
// above alone, as the tables' code page has them.
#include <cstddef>

// Whether any of the n bytes at text is below a blank.
bool hasByteBelowBlank(const char* text, size_t n);
// 'a'..'z' of the n bytes at text become 'A'..'Z'; nothing else changes.
void upperAsciiInPlace(char* text, size_t n);
// Both at once, in one pass: upperAsciiInPlace, and whether any of the bytes
// was below a blank.
bool upperAsciiFindingBelowBlank(char* text, size_t n);
