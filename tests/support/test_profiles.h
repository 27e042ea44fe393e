// Profiles for the tests. Little CMS writes them, so that our reader is not checked against our own writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xpsrip/base/bytes.h"
#include "xpsrip/ccm/icc/signature.h"

namespace inkcount {

enum class TableType { kLut8, kLut16, kPipeline };

// An output profile of a made-up, smooth device, with tables in both directions.
std::vector<uint8_t> MakeTableProfile(ICCSpace dataSpace, ICCSpace connectionSpace, TableType type, int gridPoints);
// A display profile with the primaries of sRGB and a parametric curve of ICC function type 0 to 4.
std::vector<uint8_t> MakeMatrixProfile(int function, const std::vector<double>& parameters);
// One of Debian's, by its path below the directory of profiles.
std::vector<uint8_t> LoadSystemProfile(const std::string& name);

// Where in the profile a tag's entry in the table, and its data, begin.
size_t TagEntryOffset(Bytes profile, uint32_t tag);
size_t TagDataOffset(Bytes profile, uint32_t tag);
void StoreWord(std::vector<uint8_t>& profile, size_t offset, uint32_t value);

}  // namespace inkcount
