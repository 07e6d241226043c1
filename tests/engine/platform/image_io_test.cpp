/*
 * Checks that PNG files are decoded correctly and that broken or oversized ones are refused with a
 * message naming the file. Small images are written with writePngRgba and loaded back, while the
 * bad ones are byte strings, either built by hand on a header or cut from a valid file. A refusal
 * must leave the caller's image as it was.
 */
#include "engine/platform/image_io.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

using namespace engine;

namespace {

// PNG stores numbers with the highest byte first, so 13 becomes 00 00 00 0D.
void putU32(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// A PNG signature and header chunk claiming `w` x `h` RGBA pixels, with no pixel data after it.
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
  std::string s = "\x89PNG\r\n\x1a\n";
  // The length of the chunk's data: 4 bytes of width, 4 of height and the 5 below.
  putU32(s, 13);
  s += "IHDR";
  putU32(s, w);
  putU32(s, h);
  // The explicit length is needed because the literal contains zero bytes, at which the string
  // would otherwise end.
  s += std::string("\x08\x06\x00\x00\x00", 5);
  putU32(s, 0);  // the CRC is not checked
  return s;
}

}  // namespace

TEST(ImageIoTest, BadImagesAreRefusedByNameBeforeAnythingBigIsAllocated) {
  const std::string tmp = testing::TempDir() + "/image_io_test_small_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(writePngRgba(tmp, 2, 2, std::vector<std::uint8_t>(16, 200)));
  RgbaImage good;
  std::string error;
  ASSERT_TRUE(loadImageRgba(tmp, good, error)) << error;
  // Raw material for several cases. The signature and header chunk take 8 + 25 = 33 bytes, so
  // substr(33) is what follows them, and dropping the last 12 bytes removes the end chunk.
  std::string valid;
  {
    FILE* f = std::fopen(tmp.c_str(), "rb");
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) valid.append(buf, n);
    std::fclose(f);
  }
  // The first oversized header would need 23901 * 20046 * 4 bytes, about 1.9 GB. The 4,097 x 1 one
  // is tiny in area and must be refused for its side alone.
  struct Case {
    const char* name;
    std::string bytes;
    const char* why = "";  // refused by our own checks, before the decoder runs
  } cases[] = {
      {"empty", ""},
      {"a header claiming 23,901 x 20,046", pngHeader(23901, 20046)},
      {"a header claiming 8,224 x 8,224", pngHeader(8224, 8224)},
      {"a header claiming 4,097 x 1", pngHeader(4097, 1)},
      {"a truncated PNG", valid.substr(0, valid.size() / 2)},
      {"a BMP", "BM" + std::string(60, '\0')},
      {"a JPEG", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(60, '\0')},
      {"text", "not an image at all"},
      {"a data chunk claiming two gigabytes", pngHeader(2, 2) + std::string("\x7f\xff\xff\xf0IDATxx", 10),
       "runs past the end"},
      {"an empty first data chunk", pngHeader(2, 2) + std::string("\0\0\0\0IDAT\0\0\0\0", 12) + valid.substr(33),
       "empty image data chunk"},
      {"a data chunk claiming 1.8 GB in a small file",
       valid.substr(0, valid.size() - 12) + std::string("\x6F\x77\x4B\xCBIDAT", 8) + std::string(9, 'x'),
       "runs past the end"},
  };
  for (const Case& c : cases) {
    RgbaImage out;
    // A marker value that shows whether a refused decode wrote to the output.
    out.width = 7;
    std::string why;
    EXPECT_FALSE(decodePngRgba(c.bytes, "Icons/x.png", out, why)) << c.name;
    EXPECT_NE(why.find("Icons/x.png"), std::string::npos) << c.name << ": " << why;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    EXPECT_EQ(out.width, 7) << c.name << ": left untouched";
  }
  // Bytes after the end chunk are never read, whatever they claim.
  RgbaImage trailing;
  // The appended chunk claims 2,147,483,647 bytes. Before the end chunk a claim like that is
  // refused, after it the image still decodes.
  EXPECT_TRUE(decodePngRgba(valid + std::string("\x7F\xFF\xFF\xFFIDAT", 8), "Icons/x.png", trailing, error))
      << error;
}

TEST(ImageIoTest, RowsComeBottomFirstWhenAsked) {
  // Rows top to bottom: red, blue.
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 255};
  const std::string path = testing::TempDir() + "/image_io_test_rows_" + std::to_string(getpid()) + ".png";
  // One pixel wide and two high, so each row is 4 bytes.
  ASSERT_TRUE(writePngRgba(path, 1, 2, rgba));
  RgbaImage top, bottom;
  std::string error;
  ASSERT_TRUE(loadImageRgba(path, top, error)) << error;
  ASSERT_TRUE(loadImageRgba(path, bottom, error, true)) << error;
  EXPECT_EQ(top.pixels, rgba);
  // Whole rows change places, while the bytes inside each pixel keep their order.
  EXPECT_EQ(bottom.pixels, (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));
  ASSERT_TRUE(loadImageRgba(path, top, error)) << "the flip is not left on for the next load";
  EXPECT_EQ(top.pixels, rgba);
}
