// The ZIP stream, part streams, pieces and the directory.
#include <gmock/gmock.h>

#include <random>

#include "tests/support/test_job.h"
#include "tests/support/xps_builder.h"
#include "xpsrip/xps/package/directory.h"
#include "xpsrip/xps/package/pieces.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using testing::HasSubstr;

// Makes ZIP archives in memory, whole, cut short or patched, and checks what comes back from the
// directory, its parts and their streams. Package ties a host stream, a log and a directory
// together, and its index operator turns a read into either content or an error number, so that
// one comparison covers both. Tests of streams and memory open a part and pair each Request with a
// Consume. Asking for an absent name is the usual way to make the directory read to the end of the
// package. Pools of limited size show that memory use does not follow the sizes a package claims.
constexpr ZipOptions kStored = {.deflate = false};
// Stored and deflated data under each of the three ways of giving sizes, then two forms with the
// third option set.
constexpr ZipOptions kEveryForm[] = {{false, ZipSizes::kInHeader},        {true, ZipSizes::kInHeader},
                                     {false, ZipSizes::kDescriptor},      {true, ZipSizes::kDescriptor},
                                     {false, ZipSizes::kZip64Descriptor}, {true, ZipSizes::kZip64Descriptor},
                                     {true, ZipSizes::kInHeader, true},   {false, ZipSizes::kZip64Descriptor, true}};
// These count from the start of a local file header, and the first entry starts the archive, so
// they index the archive directly. The data follows the 30 fixed bytes and the name.
constexpr size_t kMethodOffset = 8;
constexpr size_t kCompressedSizeOffset = 18;
constexpr size_t kSizeOffset = 22;
constexpr size_t kHeaderSize = 30;

// The generator has its default seed, so equal sizes give equal text and a shorter text begins a
// longer one. Tests call it again instead of keeping a copy. Twenty different letters keep deflate
// from shrinking the text to almost nothing.
std::string Noise(size_t size) {
  std::minstd_rand random;
  std::string text(size, '\0');
  for (char& c : text) c = static_cast<char>('A' + random() % 20);
  return text;
}

// Writes the value with its low byte first, as ZIP does: 9 with width 2 becomes the bytes 9 and 0.
// The width must not exceed 4, and the bytes must lie within the archive.
std::string Patched(std::string zip, size_t offset, uint32_t value, size_t width = 4) {
  for (size_t i = 0; i < width; ++i) zip[offset + i] = static_cast<char>(value >> (8 * i));
  return zip;
}

struct Package {
  Package(PMPool& pool, std::string zip, size_t blockSize = 32768)
      : stream(std::move(zip), blockSize), directory(XPSInputDirectoryCreate(pool, Ref<XPSHostStream>(&stream), log)) {}

  XPSErrorCode Read(std::string_view name, std::string& content) {
    // The directory is null if the pool could not supply it, which tests with failing allocations
    // do bring about.
    if (!directory) return kOutOfMemory;
    Ref<XPSInputPart> part;
    RETURN_IF_FAILED(directory->Request(name, part));
    PoolVector<uint8_t> bytes(directory->pool());
    RETURN_IF_FAILED(part->ReadAll(bytes));
    // Reached only when everything was read, so a failed read leaves the caller's string alone.
    content = AsText(bytes.span());
    return kOk;
  }

  // The content, or the number of the failure.
  std::string operator[](std::string_view name) {
    std::string content;
    const XPSErrorCode status = Read(name, content);
    // An absent part gives "error 33" and lack of memory "error 22".
    return Failed(status) ? "error " + std::to_string(ToNumber(status)) : content;
  }

  // The part reference ends with this function, so the stream returned must keep what it needs by
  // itself.
  Ref<XPSInputStream> Open(std::string_view name) {
    Ref<XPSInputPart> part;
    Ref<XPSInputStream> opened;
    EXPECT_EQ(directory->Request(name, part), kOk);
    EXPECT_EQ(part->Open(opened), kOk);
    return opened;
  }

  // The order of these three matters. The directory is built from the stream and the log, and
  // being last it is destroyed first, when it may still read the stream to the end of the package.
  TestLog log;
  MemoryHostStream stream;
  Ref<XPSInputDirectory> directory;
};

TEST(Zip, RecordsSplitAtAnyByteReadTheSame) {
  // A descriptor with the wrong size, and beginnings of one, are data.
  const std::string decoy = std::string("PPK\7\10crc!\2\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0PK\7", 28);
  // The decoy contains zero bytes, so it was built with an explicit length; without one it would
  // end at the first of them.
  const std::vector<ZipEntry> entries = {{"a/first.txt", "hello"}, {"empty", ""}, {"decoy", decoy}};
  for (const ZipOptions options : kEveryForm) {
    const std::string zip = MakeZip(entries, options) + "next job";
    // From one byte at a time up to the whole archive in one block, so that each header, name and
    // descriptor gets split at every place.
    for (size_t blockSize = 1; blockSize <= zip.size(); ++blockSize) {
      SCOPED_TRACE(blockSize);
      TestPool pool;
      Package package(pool, zip, blockSize);
      for (const ZipEntry& entry : entries) ASSERT_EQ(package[entry.name], entry.data);
      ASSERT_EQ(package["absent"], "error 33");
      // The 8 bytes of "next job" must be left over: looking for the absent part reads to the end
      // of this package and not beyond.
      ASSERT_EQ(package.stream.remaining(), 8u);
      ASSERT_EQ(package.log.text(), "");
    }
  }
}

TEST(Zip, LargePartsSurviveEveryFormAndEveryBlockBoundary) {
  // One byte below, at and above 128 KiB, then exactly twice that, then a size that is no multiple
  // of it.
  for (const size_t size : {131071, 131072, 131073, 2 * 131072, 400000}) {
    const std::string data = Noise(size);
    for (const ZipOptions options : kEveryForm) {
      TestPool pool;
      Package package(pool, MakeZip({{"big", data}}, options));
      // Comparing inside EXPECT_TRUE keeps hundreds of thousands of letters out of the output when
      // it fails.
      EXPECT_TRUE(package["big"] == data) << size;
      EXPECT_EQ(package.directory->Find("big")->Size(), size);
    }
  }
}

TEST(Zip, DamageGetsItsCodeAndMessageEveryTime) {
  const std::string deflated = MakeZip({{"a", Noise(1000)}});
  const std::string stored = MakeZip({{"a", "12345"}}, kStored);
  // The name "a" takes one byte, so the data starts at 31.
  const size_t dataOffset = kHeaderSize + 1;
  // Its 5 data bytes end at offset 36, where the descriptor begins: 4 bytes of signature, 4 of CRC
  // and two sizes of 8. Offset 20 in it is the upper half of the second size. Setting that makes
  // the size disagree with the 5 bytes read, so the descriptor passes for data and the input runs
  // out, just as it does without the signature.
  const std::string zip64 = MakeZip({{"a", "12345"}}, {false, ZipSizes::kZip64Descriptor});
  const struct {
    std::string zip;
    const char* result;
    const char* message;
  } cases[] = {
      {"This is no package at all.", "error 12", ""},
      {"", "error 24", "Error detecting ZIP local file header"},
      {deflated.substr(0, 100), "error 24", "Error requesting input data"},
      {Patched(stored, kMethodOffset, 9, 2), "error 21", "Unsupported compression method 9"},
      {Patched(stored, kSizeOffset, 4), "error 12", "longer than its declared 4 bytes"},
      {Patched(deflated, kSizeOffset, 999), "error 12", "longer than its declared 999 bytes"},
      {Patched(deflated, kSizeOffset, 0), "error 12", "longer than its declared 0 bytes"},
      {Patched(deflated, kCompressedSizeOffset, 200), "error 12", "ends early"},
      {Patched(deflated, dataOffset, 0xFF, 1), "error 32", "Unknown error -3 \"data error\" from ZIP inflate"},
      {Patched(stored, kSizeOffset, UINT32_MAX), "error 12", "ZIP64"},
      {Patched(stored, kCompressedSizeOffset, 0xF0000000), "error 24", "Error requesting input data"},
      {std::string(zip64).erase(dataOffset + 5, 4), "error 24", "Error requesting input data"},  // No signature.
      {Patched(zip64, dataOffset + 5 + 20, 1), "error 24", "Error requesting input data"},
  };
  for (const auto& test : cases) {
    // One megabyte for all cases, including the one that declares almost four gigabytes of
    // compressed data.
    TestPool pool(1 << 20);
    Package package(pool, test.zip);
    EXPECT_EQ(package["a"], test.result) << test.message;
    // The stream has moved on since the first attempt, so the same answer shows that the failure
    // is kept and not taken for an absence.
    EXPECT_EQ(package["a"], test.result) << test.message;
    EXPECT_THAT(package.log.text(), HasSubstr(test.message));
  }
}

// The entries of a package are inflated by one inflater, which damage in one of them leaves sound for the others.
TEST(Zip, DamageInOnePartLeavesTheOthersAlone) {
  const std::string second = Noise(2000);
  // A first byte of 0xFF announces a deflate block of the reserved type, so inflating "a" fails at
  // once, while the sizes in its header still lead to "b".
  const std::string zip =
      Patched(MakeZip({{"a", Noise(1000)}, {"b", second}, {"c", "12345"}}), kHeaderSize + 1, 0xFF, 1);
  TestPool pool;
  Package package(pool, zip);
  EXPECT_EQ(package["a"], "error 32");
  EXPECT_TRUE(package["b"] == second);
  // Failing again between two sound parts checks that the inflater is usable after each failure
  // and not just the first.
  EXPECT_EQ(package["a"], "error 32");
  EXPECT_EQ(package["c"], "12345");
  EXPECT_TRUE(package["b"] == second);
}

TEST(Zip, AnOverstatedSizeCostsNoMemoryAndTheCrcIsNotChecked) {
  TestPool pool(1 << 20);
  // The declared size is far beyond the pool, and offset 14 holds the CRC, here set to zero. A
  // size declared too large passes where one too small is an error.
  Package package(pool, Patched(Patched(MakeZip({{"a", "12345"}}), kSizeOffset, 0xF0000000), 14, 0));
  EXPECT_EQ(package["a"], "12345");
}

TEST(Zip, ReleaseSkipsToTheEndOfThePackage) {
  TestPool pool;
  Package package(pool, MakeZip({{"a", "1"}, {"b", Noise(50000)}}) + "next job");
  EXPECT_EQ(package["a"], "1");
  // Shows that "b" is still unread, so that the release below really has something to skip.
  EXPECT_GT(package.stream.remaining(), 1000u);
  package.directory = nullptr;
  EXPECT_EQ(package.stream.remaining(), 8u);
}

TEST(PartStream, KeepsWhatIsNotConsumed) {
  const std::string data = Noise(5 << 20);  // More than a stream inflates at once.
  // The same data as one deflated part, as deflated pieces and as stored pieces.
  for (const std::string& zip : {MakeZip({{"big", data}}), MakeZip(SplitIntoPieces({"big", data}, 3)),
                                 MakeZip(SplitIntoPieces({"big", data}, 3), kStored)}) {
    TestPool pool;
    Package package(pool, zip);
    const Ref<XPSInputStream> stream = package.Open("big");
    Bytes first;
    Bytes second;
    ASSERT_EQ(stream->Request(first), kOk);
    // A second request without a consume in between gives the bytes after the first block, while
    // the first stays readable.
    ASSERT_EQ(stream->Request(second), kOk);
    EXPECT_TRUE(data.starts_with(std::string(AsText(first)) + std::string(AsText(second))));
    // All of the first block and 7 bytes of the second, so reading goes on in the middle of a
    // block already handed out.
    size_t position = first.size() + 7;
    ASSERT_EQ(stream->Consume(position), kOk);

    for (size_t count = 1; count > 0; position += count) {
      std::array<uint8_t, 40001> buffer;
      ASSERT_EQ(stream->Read(buffer, count), kOk);
      // The expected text is 40001 bytes long except at the end of the data, so a read that stops
      // short any earlier fails here too.
      ASSERT_TRUE(AsText(Bytes(buffer).first(count)) == data.substr(position, buffer.size()));
    }
    EXPECT_EQ(position, data.size());
    // Nothing is left, so even one byte is more than can be consumed.
    EXPECT_EQ(stream->Consume(1), kInvalidValue);
  }
}

// A large part is inflated at once where memory and work allow, and in blocks otherwise; the reader sees no difference,
// on sound data or damaged, and a refusal is no failure for those who watch the pool's.
TEST(PartStream, ReadsTheSameWhetherInflatedAtOnceOrInBlocks) {
  struct Reading {
    XPSErrorCode status = kOk;
    std::string content;
    std::string log;
    bool atOnce = false;
  };
  const auto read = [](const std::string& zip, size_t memory, uint64_t work) {
    TestPool pool(memory);
    Package package(pool, zip);
    // Taken after setup, so that the comparison at the end covers just the opening and reading of
    // the part.
    const uint64_t failures = pool.failures();
    // The limit counts from the work already spent on setup. No limit is passed through as it is,
    // since adding to it could wrap around to a small number.
    pool.work().setLimit(work == PMWorkMeter::kNoLimit ? work : pool.work().spent() + work);
    const Ref<XPSInputStream> stream = package.Open("big");
    Reading reading;
    for (Bytes bytes; !Failed(reading.status = stream->Request(bytes)) && !bytes.empty();) {
      // The first request tells the two ways apart: inflated at once, it hands over all 300000
      // bytes.
      if (reading.content.empty()) reading.atOnce = bytes.size() == 300000;
      reading.content += AsText(bytes);
      EXPECT_EQ(stream->Consume(bytes.size()), kOk);
    }
    reading.log = package.log.text();
    // Trying for a large buffer and being refused is part of normal reading and must not show up
    // as a failed allocation.
    EXPECT_EQ(pool.failures(), failures);
    return reading;
  };

  const std::string data = Noise(300000);
  const std::string sound = MakeZip({{"big", data}});
  // The name "big" takes 3 bytes, so the damage is 40000 bytes into the deflated data, well after
  // inflating has begun.
  for (const std::string& zip : {sound, Patched(sound, kHeaderSize + 3 + 40000, 0xFF, 1)}) {
    const Reading roomy = read(zip, PMPool::kJobLimit, PMWorkMeter::kNoLimit);
    // These 409600 bytes are more than the part's 300000, but not enough once everything else is
    // in the pool.
    const Reading tight = read(zip, 400 << 10, PMWorkMeter::kNoLimit);
    // Even with room to spare, the damaged part is not handed out whole; the reader gets the sound
    // beginning in blocks and then the error.
    EXPECT_EQ(roomy.atOnce, zip == sound);
    EXPECT_FALSE(tight.atOnce);
    EXPECT_EQ(roomy.status, tight.status);
    EXPECT_TRUE(roomy.content == tight.content);
    EXPECT_EQ(roomy.log, tight.log);
    EXPECT_EQ(roomy.status == kOk && roomy.content == data, zip == sound);
  }
  // Work too short for the whole part runs out in the middle of it, as it would in blocks.
  const Reading starved = read(sound, PMPool::kJobLimit, 400000);
  EXPECT_FALSE(starved.atOnce);
  EXPECT_EQ(starved.status, kLimitExceeded);
  // What was delivered before the work ran out must be right, even though it is incomplete.
  EXPECT_TRUE(data.starts_with(starved.content));
}

// For a reader that opens a part again and again, the part inflated whole: exactly what a stream would give at once,
// for the same work, and nothing where a stream would not be given it at once. Streams read the part as always after
// it.
TEST(PartStream, IsInflatedWholeOnlyWhereAStreamWouldBe) {
  struct Whole {
    std::string content;
    uint64_t work = 0;
    std::string streamed;  // then, or without it
    std::string log;
    uint64_t allWork = 0;
  };
  // With whole set to false, the same package is read by a stream alone, which gives the figures
  // to compare against.
  const auto inflate = [](const std::string& zip, size_t memory, bool whole = true) {
    TestPool pool(memory);
    Package package(pool, zip);
    Ref<XPSInputPart> part;
    EXPECT_EQ(package.directory->Request("big", part), kOk);
    const uint64_t spent = pool.work().spent(), failures = pool.failures();
    PoolVector<uint8_t> bytes(pool);
    // It reports no status: an empty vector afterwards means that the part was not inflated whole.
    if (whole) part->InflateWhole(bytes);
    EXPECT_EQ(pool.failures(), failures);
    Whole result{std::string(AsText(bytes.span())), pool.work().spent() - spent};
    Ref<XPSInputStream> stream;
    EXPECT_EQ(part->Open(stream), kOk);
    XPSErrorCode status = kOk;
    // An empty chunk ends the loop at the end of the part, a failed status at damage; the status
    // is kept for the log text below.
    for (Bytes chunk; !Failed(status = stream->Request(chunk)) && !chunk.empty(); result.streamed += AsText(chunk)) {
      EXPECT_EQ(stream->Consume(chunk.size()), kOk);
    }
    result.log = package.log.text() + std::to_string(ToNumber(status));
    result.allWork = pool.work().spent() - spent;
    return result;
  };
  const std::string data = Noise(300000);
  const std::string sound = MakeZip({{"big", data}});
  const Whole roomy = inflate(sound, PMPool::kJobLimit);
  EXPECT_TRUE(roomy.content == data && roomy.streamed == data);
  // A stream that takes the part whole costs as much, and its own record.
  const uint64_t streamWork = inflate(sound, PMPool::kJobLimit, false).allWork;
  // The stream may cost a little more for its own record, but less than 1000 units, so inflating
  // whole is charged like streaming.
  EXPECT_GE(streamWork, roomy.work);
  EXPECT_LT(streamWork - roomy.work, 1000u);

  // A stored part and a deflated one of 1000 bytes do not qualify, and finding that out must cost
  // no work.
  for (const std::string& zip : {MakeZip({{"big", data}}, kStored), MakeZip({{"big", data.substr(0, 1000)}})}) {
    const Whole none = inflate(zip, PMPool::kJobLimit);
    EXPECT_EQ(none.content, "");
    EXPECT_EQ(none.work, 0u);
  }
  const std::string damaged = Patched(sound, kHeaderSize + 3 + 40000, 0xFF, 1);
  // Damage and lack of room are found out differently, but both must leave the vector empty.
  for (const auto& [zip, memory] : {std::pair(damaged, PMPool::kJobLimit), std::pair(sound, size_t{400 << 10})}) {
    const Whole none = inflate(zip, memory);
    const Whole streamed = inflate(zip, memory, false);
    EXPECT_EQ(none.content, "");
    EXPECT_TRUE(none.streamed == streamed.streamed);
    // The failed attempt must add no message of its own, or the damage would appear twice in the
    // log.
    EXPECT_EQ(none.log, streamed.log);
  }
}

// A stream that inflates in steps hands a reader who wants a step or more straight from inflate what no block holds.
// Reads and requests that meet and leave block boundaries every way give the bytes of a plain reading, and the same
// failure on damage.
TEST(PartStream, ReadsAlikeThroughItsBlocksOrStraightFromInflate) {
  const auto read = [](const std::string& zip, bool mixed) {
    TestPool pool;
    Package package(pool, zip);
    Ref<XPSInputPart> part;
    Ref<XPSInputStream> stream;
    EXPECT_EQ(package.directory->Request("big", part), kOk);
    // With steps of 1000 bytes, reads of 3000 and 7000 are large enough to go straight in, while
    // one of 300 is not.
    EXPECT_EQ(part->OpenInflatingInSteps(stream, 1000), kOk);
    std::string content;
    XPSErrorCode status = kOk;
    const auto request = [&](size_t consumed) {
      Bytes bytes;
      status = stream->Request(bytes);
      // Counts just the bytes consumed; the rest of the block has to come back with the next read
      // or request. SIZE_MAX takes the whole block.
      content += AsText(bytes.first(std::min(consumed, bytes.size())));
      EXPECT_EQ(stream->Consume(std::min(consumed, bytes.size())), kOk);
      return !Failed(status) && !bytes.empty();
    };
    const auto readInto = [&](size_t size) {
      std::string buffer(size, '\0');
      size_t count = 0;
      status = stream->Read({reinterpret_cast<uint8_t*>(buffer.data()), size}, count);
      // Bytes delivered before a failure count as well, since both ways of reading must get
      // equally far on damaged data.
      content += buffer.substr(0, count);
      // A short read means the end of the part, and so ends the mixed reading.
      return !Failed(status) && count == size;
    };
    // Straight in; a block, half taken; the rest of it and one more; straight in again; a block; too few to go straight
    // in, so through a block, whose rest then comes before more straight in.
    if (mixed && readInto(3000) && request(500) && readInto(1500) && readInto(7000) && request(1000) && readInto(300)) {
      while (readInto(40000)) continue;
    }
    while (!Failed(status) && request(SIZE_MAX)) continue;
    // Content, log and final status together, so that one comparison shows whether two readings
    // differ in anything a caller can see.
    return std::pair(content, package.log.text() + std::to_string(ToNumber(status)));
  };
  const std::string data = Noise(300000);
  const std::string sound = MakeZip({{"big", data}});
  EXPECT_TRUE(read(sound, true).first == data);
  for (const std::string& zip : {sound, Patched(sound, kHeaderSize + 3 + 40000, 0xFF, 1)}) {
    EXPECT_TRUE(read(zip, true) == read(zip, false));
  }
}

TEST(PartStream, InflatesInConstantMemory) {
  // The part is 8 megabytes and the pool 400 kilobytes, so blocks must be reused as they are
  // consumed.
  TestPool pool(400 << 10);
  Package package(pool, MakeZip({{"big", std::string(8 << 20, 'x')}}));
  const Ref<XPSInputStream> stream = package.Open("big");
  size_t total = 0;
  for (Bytes bytes; !Failed(stream->Request(bytes)) && !bytes.empty(); total += bytes.size()) {
    ASSERT_EQ(stream->Consume(bytes.size()), kOk);
  }
  EXPECT_EQ(total, 8u << 20);
}

TEST(Directory, ReadsNoFurtherThanItMustAndIgnoresCase) {
  TestPool pool;
  Package package(pool, MakeZip({{"Pages/1.FPAGE", "1"}, {"two", "2"}, {"three", "3"}}));
  EXPECT_EQ(package["pages/1.fpage"], "1");
  // Finding the first part must not have read the second.
  EXPECT_FALSE(package.directory->Find("two"));
  EXPECT_EQ(package["absent"], "error 33");
  // The search for the absent part has read everything by now, so "two" is known and can be held
  // open.
  const Ref<XPSInputStream> held = package.Open("TWO");

  EXPECT_EQ(package.directory->Discard("Two"), kOk);
  EXPECT_EQ(package.directory->Discard("two"), kNotFound);
  Bytes bytes;
  // Discarding takes the name out of the directory, but an open stream keeps its data.
  EXPECT_EQ(held->Request(bytes), kOk);
  EXPECT_EQ(AsText(bytes), "2");
}

TEST(Directory, ReclaimLeavesOpenPartsInPlaceAndTheRestIntact) {
  TestPool pool;
  std::vector<ZipEntry> entries = SplitIntoPieces({"joined", Noise(900)}, 3);
  entries.insert(entries.begin(), {{"hole", Noise(300)}, {"open", Noise(300)}, {"idle", Noise(300)}});
  Package package(pool, MakeZip(entries, kStored));
  // Reads the whole package, so all the parts are in memory before the hole is made.
  EXPECT_EQ(package["joined"], Noise(900));
  const Ref<XPSInputStream> stream = package.Open("open");
  Bytes bytes;
  ASSERT_EQ(stream->Request(bytes), kOk);
  ASSERT_EQ(package.directory->Discard("hole"), kOk);

  // The next allocation is refused once, which makes the pool run one pass to reclaim memory and
  // then succeed.
  pool.FailOnce(0);
  EXPECT_EQ(package["idle"], Noise(300));
  EXPECT_EQ(pool.passes(), 1u);
  // These bytes were handed out before the pass, so the open part must not have been moved or
  // freed by it.
  EXPECT_EQ(AsText(bytes), Noise(300));
  EXPECT_EQ(package["joined"], Noise(900));
}

TEST(Directory, APartLostForLackOfMemoryNeverPassesForAbsent) {
  std::vector<ZipEntry> entries = SplitIntoPieces({"joined", "abcdef"}, 2);
  entries.push_back({"plain", "xyz"});
  for (const ZipOptions options : kEveryForm) {
    ForEachAllocationFailure([&](TestPool& pool) {
      Package package(pool, MakeZip(entries, options));
      // The answer "error 33" is the one ruled out: it would say that the part does not exist.
      EXPECT_THAT(package["plain"], testing::AnyOf("xyz", "error 22"));
      EXPECT_THAT(package["joined"], testing::AnyOf("abcdef", "error 22"));
      pool.StopFailing();
      // With memory back the part may be readable or still lost, but a lost one must go on saying
      // so.
      EXPECT_THAT(package["plain"], testing::AnyOf("xyz", "error 22"));
      EXPECT_THAT(package["joined"], testing::AnyOf("abcdef", "error 22"));
    });
  }
}

TEST(Pieces, AreJoinedInOrderAsTheyCome) {
  TestPool pool;
  // By number the pieces are a, b, c, an empty one and e. The number [01] counts as 1, and letter
  // case does not matter in the suffix or the name.
  Package package(pool, MakeZip({{"doc/[0].piece", "a"},
                                 {"other", "-"},
                                 {"doc/[2].PIECE", "c"},
                                 {"DOC/[4].Last.piece", "e"},
                                 {"doc/[3].piece", ""},
                                 {"doc/[01].piece", "b"},
                                 {"x/[1].piece", "too short a name"},
                                 {"doc[5].piece", "no slash"}}));
  Ref<XPSInputPart> part;
  ASSERT_EQ(package.directory->Request("doc", part), kOk);
  // The request is met by the first piece and does not wait for the others.
  EXPECT_FALSE(package.directory->Find("other"));
  EXPECT_EQ(package["doc"], "abce");
  EXPECT_EQ(part->Size(), 4u);
  // No value means that no piece is missing; otherwise Close returns the number of the piece still
  // awaited.
  EXPECT_EQ(part->AsJoined()->Close(), std::nullopt);
  // Names that do not qualify as pieces stay ordinary parts under their full names.
  EXPECT_EQ(package["x/[1].piece"], "too short a name");
  EXPECT_EQ(package["doc[5].piece"], "no slash");
}

TEST(Pieces, WithoutALastOneEndOnlyWhenClosed) {
  TestPool pool;
  Package package(pool, MakeZip({{"doc/[0].piece", "a"}, {"doc/[1].piece", "b"}}));
  // Both pieces are there, but without a last one the end is unknown, so reading the part fails
  // and its size is 0.
  EXPECT_EQ(package["doc"], "error 33");
  const Ref<XPSInputPart> part = package.directory->Find("doc");
  EXPECT_EQ(part->Size(), 0u);
  // Pieces 0 and 1 have come, so number 2 is the one awaited. Closing accepts what is there as the
  // whole part.
  EXPECT_EQ(part->AsJoined()->Close(), 2u);
  EXPECT_EQ(package["doc"], "ab");
}

TEST(Pieces, HostileNumbersAreRefusedOrCostNothing) {
  const struct {
    const char* second;
    const char* result;
    const char* message;
  } cases[] = {
      {"doc/[00].last.piece", "error 12", "Found duplicate part name \"doc/[00].last.piece\" and \"doc/[0].piece\""},
      {"doc/[4294967297].last.piece", "error 25", "Piece number of \"doc/[4294967297].last.piece\" is too large"},
      {"doc/[2000000000].last.piece", "error 33", ""},
      {"PLAIN/[0].piece", "error 20", "Found piece \"PLAIN/[0].piece\" of the whole part \"plain\""}};
  // The number 4294967297 is one more than 2 to the 32nd and would become 1 if cut to 32 bits, so
  // it is refused. Two billion is accepted, and the small pool shows that the gap before it takes
  // up no memory.
  for (const auto& test : cases) {
    TestPool pool(64 << 10);
    Package package(pool, MakeZip({{"plain", ""}, {"doc/[0].piece", "a"}, {test.second, "b"}}, kStored));
    // Looking for an absent part reads all the entries, so a refused piece shows up as the result.
    EXPECT_EQ(package["absent"], test.result) << test.second;
    EXPECT_THAT(package.log.text(), HasSubstr(test.message));
    // An empty message is found in every log, so this adds that a case without one must log
    // nothing.
    EXPECT_EQ(package.log.text().empty(), !*test.message) << package.log.text();
  }
}

TEST(PartName, ResolvesReferences) {
  // A reference from a relationships part starts at the folder above "_rels", but "my_rels" is a
  // folder like others. Escapes and "#" are left alone, a ".." at the very end stays, and climbing
  // above the root is refused.
  const struct {
    const char* base;
    const char* reference;
    const char* name;
  } cases[] = {
      {"Documents/1/Pages/1.fpage", "../Resources/font.odttf", "Documents/1/Resources/font.odttf"},
      {"Documents/1/_rels/FixedDocument.fdoc.rels", "Pages/1.fpage", "Documents/1/Pages/1.fpage"},
      {"_rels/.rels", "./a", "a"},
      {"my_rels/x", "a", "my_rels/a"},
      {"a/b.xml", "../../c", "c"},
      {"a/b.xml", "/x/./y/../z%20#1", "x/z%20#1"},
      {"a/b/c", "d/..", "a/b/d/.."},
      {"a/b.xml", "/a/../../b", "refused"},
  };
  TestPool pool;
  for (const auto& test : cases) {
    PoolString name(pool);
    EXPECT_STREQ(XPSPartNameResolve(test.base, test.reference, name) ? name.c_str() : "refused", test.name);
  }
}

TEST(PartName, HashIgnoresCaseAndPieceSuffix) {
  // This is the well-known check value of CRC-32 for these nine digits; they have no case, so
  // folding does not change them.
  EXPECT_EQ(XPSPartNameHash("123456789"), 0xCBF43926u);
  // Pieces hash like the part they belong to, so both are found in the same place.
  EXPECT_EQ(XPSPartNameHash("Pages/1.fpage/[12].last.piece"), XPSPartNameHash("pages/1.FPAGE"));
}

}  // namespace
}  // namespace inkcount
