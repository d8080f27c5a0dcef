#pragma once

// Writers of the .x forms that tools and tests make from readable sources:
// the binary form of a document read with the .x reader, and the compressed
// forms of a file.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32_types.h"

class XFileDocument;

// The binary form ("xof 0303bin 0032") of `doc`: the templates it declared,
// then its data objects with their references. Values keep their template
// types (integers in integer lists, FLOAT and DOUBLE in 32-bit float lists,
// strings as string tokens). E_FAIL when an object's data does not match its
// template.
HRESULT XWriteBinary(const XFileDocument& doc, std::vector<std::uint8_t>* out);

// A text or binary .x file in its compressed form ("tzip" or "bzip"); empty
// for bytes that are not an uncompressed .x file.
std::vector<std::uint8_t> XCompressFile(const void* data, std::size_t size);
