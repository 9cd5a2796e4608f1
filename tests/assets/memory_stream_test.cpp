/*
 * Runs scripted sequences of Seek, Read and Close against MemoryStream and checks its creation
 * rules. A Case gives the source length and its Steps; RunCase plays them in order on one stream,
 * so each step starts from the position the step before it left. After each step the result, the
 * position and the copied bytes are compared with the script.
 */
#include "assets/memory_stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// No source byte checked against this fill may equal it. Source byte 138 would (100 + 138 = 238 =
// 0xEE), but the longest script reads only up to byte 128, which is 228.
constexpr uint8_t kUntouched = 0xEE;  // Fill of the destination before each read

enum class Op { Seek, Read, Close };

struct Step {
  Op op;
  // Both operands are 64 bits wide to hold negative Seek offsets as well as Read counts above
  // INT32_MAX, such as 0x80000001.
  int64_t a;  // Seek offset, or Read size
  int64_t b;  // Seek origin, or Read count
  int64_t result;
  int32_t position;
  // Empty for Seek and Close, which makes RunCase check that the destination's first byte is
  // untouched.
  std::vector<int> copied;  // Indices of the source bytes a Read must copy, in order
};

struct Case {
  const char* name;
  int32_t length;
  std::vector<Step> steps;
};

// Byte i of every source is 100 + i, so a copied byte tells where it came from.
std::vector<uint8_t> Source(int32_t length) {
  std::vector<uint8_t> bytes(length);
  // The cast wraps from byte 156 on (100 + 156 = 256 gives 0), so values repeat in sources longer
  // than 256 bytes.
  for (int32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(100 + i);
  return bytes;
}

std::string Describe(const Case& c, size_t index, const Step& s) {
  const char* name = s.op == Op::Seek ? "Seek" : s.op == Op::Read ? "Read" : "Close";
  return std::string(c.name) + ", step " + std::to_string(index) + ": " + name + "(" + std::to_string(s.a) + ", " +
         std::to_string(s.b) + ") on " + std::to_string(c.length) + " bytes";
}

void RunCase(const Case& c) {
  const std::vector<uint8_t> source = Source(c.length);
  MemoryStream* stream = CreateMemoryStream(source.data(), c.length);
  // A failed assertion leaves only RunCase, so the remaining cases still run.
  ASSERT_NE(stream, nullptr) << c.name;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    const std::string where = Describe(c, i, s);
    // Filled afresh for each step, so bytes from an earlier Read can't pass for new ones. Its size
    // must exceed the longest copied list, because the byte after that list is checked too.
    std::vector<uint8_t> destination(1024, kUntouched);
    int64_t result = 0;
    switch (s.op) {
      case Op::Seek:
        result = stream->Seek(static_cast<int32_t>(s.a), static_cast<int32_t>(s.b));
        break;
      case Op::Read:
        // The casts keep the full 32-bit pattern: size 2 times count 0x80000001 is 0x100000002,
        // which wraps to a request of 2 bytes, hence 1 item.
        result = stream->Read(destination.data(), static_cast<uint32_t>(s.a), static_cast<uint32_t>(s.b));
        break;
      case Op::Close:
        result = stream->Close();
        break;
    }
    EXPECT_EQ(result, s.result) << where;
    EXPECT_EQ(stream->position, s.position) << where;
    for (size_t k = 0; k < s.copied.size(); ++k) {
      EXPECT_EQ(destination[k], source[s.copied[k]]) << where << ", destination byte " << k;
    }
    // Catches a Read that copies a partial item or runs on past the request.
    EXPECT_EQ(destination[s.copied.size()], kUntouched) << where << ": copied more than " << s.copied.size();
  }
  // The stream must still point at the caller's bytes, not at a copy, and only its position may
  // have moved.
  EXPECT_EQ(stream->data, source.data()) << c.name;
  EXPECT_EQ(stream->length, c.length) << c.name;
  ReleaseMemoryStream(stream);
}

// Seek clamps to 0..length - 1, while Read can move the position to length itself; on 10 bytes a
// seek by 0 from position 10 therefore lands on 9. In the whole-items case, 3 items of 4 bytes ask
// for 12 of 10 bytes: 2 items are copied and the position stops at 8. Another 4-byte item doesn't
// fit and moves nothing, but single bytes still fetch the last two.
TEST(MemoryStreamTest, SeeksReadsAndCloses) {
  const Case cases[] = {
      {"seek to the end clamps to the last byte", 10,
       {{Op::Seek, 0, MemoryStream::FromEnd, 9, 9, {}}, {Op::Read, 1, 5, 1, 10, {9}}}},
      {"seek below the start", 10, {{Op::Seek, -5, MemoryStream::FromStart, 0, 0, {}}}},
      {"seek past the end from the position", 10, {{Op::Seek, 100, MemoryStream::FromCurrent, 9, 9, {}}}},
      {"unknown origins count from the start", 10,
       {{Op::Seek, 3, 7, 3, 3, {}}, {Op::Seek, 5, -1, 5, 5, {}}, {Op::Seek, 2, 3, 2, 2, {}}}},
      {"seek within and at the edges", 10,
       {{Op::Seek, 4, MemoryStream::FromStart, 4, 4, {}},
        {Op::Seek, 2, MemoryStream::FromCurrent, 6, 6, {}},
        {Op::Seek, -6, MemoryStream::FromCurrent, 0, 0, {}},
        {Op::Seek, -1, MemoryStream::FromEnd, 9, 9, {}},
        {Op::Seek, -10, MemoryStream::FromEnd, 0, 0, {}},
        {Op::Seek, -11, MemoryStream::FromEnd, 0, 0, {}},
        {Op::Seek, 10, MemoryStream::FromStart, 9, 9, {}}}},
      {"far offsets clamp without overflow", 10,
       {{Op::Seek, 5, MemoryStream::FromStart, 5, 5, {}},
        {Op::Seek, INT32_MAX, MemoryStream::FromCurrent, 9, 9, {}},
        {Op::Seek, INT32_MAX, MemoryStream::FromEnd, 9, 9, {}},
        {Op::Seek, INT32_MIN, MemoryStream::FromEnd, 0, 0, {}},
        {Op::Seek, INT32_MIN, MemoryStream::FromCurrent, 0, 0, {}}}},
      {"only whole items are read", 10,
       {{Op::Read, 4, 3, 2, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {Op::Read, 4, 1, 0, 8, {}},
        {Op::Read, 1, 4, 2, 10, {8, 9}}}},
      {"at the end every read copies nothing; a seek comes back to the last byte", 10,
       {{Op::Seek, 0, MemoryStream::FromEnd, 9, 9, {}},
        {Op::Read, 1, 1, 1, 10, {9}},
        {Op::Read, 1, 1, 0, 10, {}},
        {Op::Read, 3, 2, 0, 10, {}},
        {Op::Seek, 0, MemoryStream::FromCurrent, 9, 9, {}}}},
      {"the header read of the decoder", 500,
       {{Op::Read, 1, 128, 128, 128, [] {
           // Lists indices 0..127, so the one-byte read that follows must deliver byte 128.
           std::vector<int> v;
           for (int i = 0; i < 128; ++i) v.push_back(i);
           return v;
         }()},
        {Op::Read, 1, 1, 1, 129, {128}}}},
      {"close changes nothing and reading goes on", 10,
       {{Op::Seek, 4, MemoryStream::FromStart, 4, 4, {}},
        {Op::Close, 0, 0, 0, 4, {}},
        {Op::Read, 1, 2, 2, 6, {4, 5}},
        {Op::Close, 0, 0, 0, 6, {}}}},
      {"items of no size copy nothing", 10, {{Op::Read, 0, 5, 0, 0, {}}}},
      {"the request is a wrapping 32-bit product", 10, {{Op::Read, 2, 0x80000001LL, 1, 2, {0, 1}}}},
      {"a one-byte stream", 1,
       {{Op::Seek, 1, MemoryStream::FromStart, 0, 0, {}},
        {Op::Read, 1, 2, 1, 1, {0}},
        {Op::Seek, 0, MemoryStream::FromCurrent, 0, 0, {}}}},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(MemoryStreamTest, CreationRefusesMissingBytesAndEmptyRanges) {
  const uint8_t bytes[4] = {1, 2, 3, 4};
  struct Refusal {
    const uint8_t* bytes;
    int32_t count;
  };
  // A null pointer is paired with a valid count and a valid pointer with bad counts, so each
  // condition must refuse by itself.
  const Refusal refusals[] = {{nullptr, 4}, {nullptr, 0}, {bytes, 0}, {bytes, -1}, {bytes, INT32_MIN}};
  for (const Refusal& r : refusals) {
    EXPECT_EQ(CreateMemoryStream(r.bytes, r.count), nullptr)
        << "bytes " << (r.bytes == nullptr ? "null" : "given") << ", count " << r.count;
  }

  // One byte is the smallest range accepted; the length must come from the count, not from the
  // four-byte array.
  MemoryStream* stream = CreateMemoryStream(bytes, 1);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->data, bytes);
  EXPECT_EQ(stream->length, 1);
  EXPECT_EQ(stream->position, 0);
  ReleaseMemoryStream(stream);
}

}  // namespace
