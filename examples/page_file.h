// Makes a file into sources for VNT_Process. Its first bytes tell what it is.
#pragma once

#include <inkcount/gdi.h>
#include <inkcount/inkcount.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class PageFile {
 public:
  explicit PageFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic(2, '\0');
    if (!file) {
      problem_ = "cannot be opened";
    } else if (file.read(magic.data(), 2); magic == "PK") {
      OpenXps(path);
    } else if (magic == "P6") {
      ReadPpm(file);
    } else if (magic[0] == EMR_HEADER) {
      ReadEmf(file);
    } else {
      problem_ = "is not an XPS package, an enhanced metafile or a binary PPM";
    }
  }

  // Why the file cannot be counted; empty when it can.
  const std::string& problem() const { return problem_; }

  // What VNT_CreateHandle must be told about the source, ending in a comma.
  const std::string& options() const { return options_; }

  // Valid until the next call. Null when the file is known to have no such page.
  const void* Page(int32_t index) {
    if (metafile_) return index == 0 ? metafile_.get() : nullptr;
    if (!pixels_.empty()) return index == 0 ? pixels_.data() : nullptr;
    xpsPage_ = {index, xpsPath_.c_str()};
    return &xpsPage_;
  }

 private:
  // File names are taken as UTF-8, whatever the locale.
  void OpenXps(const std::string& path) {
    options_ = "ID_SRCTYPE=XPS,";
    for (const unsigned char byte : path) {
      if ((byte & 0xC0) == 0x80 && !xpsPath_.empty()) {
        xpsPath_.back() = static_cast<wchar_t>(static_cast<uint32_t>(xpsPath_.back()) << 6 | (byte & 0x3F));
      } else {
        xpsPath_ += byte & (byte < 0x80 ? 0x7F : byte < 0xE0 ? 0x1F : byte < 0xF0 ? 0x0F : 0x07);
      }
    }
  }

  void ReadEmf(std::istream& file) {
    std::vector<uint8_t> bytes;
    file.seekg(0);
    for (char block[4096]; file.read(block, sizeof block).gcount() > 0;)
      bytes.insert(bytes.end(), block, block + file.gcount());
    if (bytes.size() <= UINT32_MAX) metafile_.reset(SetEnhMetaFileBits(bytes.size(), bytes.data()));
    if (!metafile_) problem_ = "does not begin like an enhanced metafile";
    options_ = "ID_SRCTYPE=EMF,";
  }

  static int32_t ReadPpmNumber(std::istream& file) {
    while ((file >> std::ws).peek() == '#') file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    int32_t number = 0;
    file >> number;
    return number;
  }

  void ReadPpm(std::istream& file) {
    const int32_t width = ReadPpmNumber(file), height = ReadPpmNumber(file), maximum = ReadPpmNumber(file);
    if (width < 1 || height < 1 || maximum != 255 || !std::isspace(file.get())) {
      problem_ = "is not a PPM of 8 bits a sample";
      return;
    }
    // The pixels grow with what the file really holds, not with what its header claims.
    char rgb[3];
    for (int64_t left = int64_t{width} * height; left > 0; --left) {
      if (!file.read(rgb, sizeof rgb)) {
        problem_ = "ends before its last pixel";
        return;
      }
      pixels_.insert(pixels_.end(), {rgb[2], rgb[1], rgb[0], INKCOUNT_TAG_IMAGE});
    }
    options_ = "ID_SRCTYPE=EMF,ID_REDUCELEVEL=BGRO,N_WIDTH=" + std::to_string(width) +
               ",N_HEIGHT=" + std::to_string(height) + ",";
  }

  std::string problem_;
  std::string options_;
  std::vector<char> pixels_;
  std::unique_ptr<GdiMetafile, decltype(&DeleteEnhMetaFile)> metafile_{nullptr, DeleteEnhMetaFile};
  std::wstring xpsPath_;
  InkCountXpsPage xpsPage_ = {};
};
