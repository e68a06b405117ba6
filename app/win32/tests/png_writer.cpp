/*
 * Writes a PNG from 0x00RRGGBB pixels with no compression library. WritePng lays each row out as a
 * filter byte 0 followed by R, G and B bytes. It wraps those bytes in a zlib stream of stored
 * deflate blocks with an Adler-32 trailer. Chunk then frames IHDR, IDAT and IEND, each with its
 * big-endian length and a CRC-32. The whole file is built in memory and written in one call.
 */
#include "app/win32/tests/png_writer.h"

#include <array>
#include <fstream>
#include <stdexcept>
#include <string>

namespace zelm::test {
namespace {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  // The table is built once, on the first call, from the reflected CRC-32 polynomial.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Inverting on entry and exit makes the default crc of 0 give the standard CRC-32. Passing an
  // earlier result back in continues that checksum.
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so the start is taken after the
  // length is written.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

void WritePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
  std::vector<std::uint8_t> raw;  // filter byte 0, then RGB, per row
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p =
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      raw.push_back(static_cast<std::uint8_t>(p >> 16));
      raw.push_back(static_cast<std::uint8_t>(p >> 8));
      raw.push_back(static_cast<std::uint8_t>(p));
    }
  }
  // These two bytes are the zlib header: 0x7801 is 30721, which is 31 * 991, as the header check
  // needs.
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  std::size_t offset = 0;
  // The do-while writes at least one block, so an empty image still ends with a final block of
  // length 0. Each block holds at most 65535 bytes, given as LEN and then NLEN, little-endian. A
  // 100 by 100 image gives 100 * 301 = 30100 bytes, which fits in one final block.
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - offset);
    const bool last = offset + n == raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(static_cast<std::uint8_t>(n));
    zlib.push_back(static_cast<std::uint8_t>(n >> 8));
    zlib.push_back(static_cast<std::uint8_t>(~n));
    zlib.push_back(static_cast<std::uint8_t>(~n >> 8));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                raw.begin() + static_cast<std::ptrdiff_t>(offset + n));
    offset += n;
  } while (offset < raw.size());
  // The Adler-32 runs over the uncompressed bytes, starting at a = 1, and goes big-endian after
  // the last block.
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(zlib, (b << 16) | a);

  std::vector<std::uint8_t> header;
  PutBig32(header, static_cast<std::uint32_t>(width));
  PutBig32(header, static_cast<std::uint32_t>(height));
  // Compression and filter methods are both 0.
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", zlib);
  Chunk(file, "IEND", {});
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // This checks the stream after the write, so a failure to open the file also ends up here.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace zelm::test
