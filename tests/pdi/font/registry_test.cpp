/*
 * Drives a font registry with sockets that recognise a font by comparing its bytes with their own
 * name. The sockets append their calls to one string owned by the fixture, so the order of
 * starting, selecting, leaving and ending can be checked as text. That string must outlive the
 * registry, because sockets write to it even while being destroyed.
 */
#include "xpsrip/pdi/font/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_pool.h"

namespace inkcount {
namespace {

// Takes the fonts whose bytes are its name, and writes down what is asked of it.
class NamedSocket final : public FRSSocket {
 public:
  NamedSocket(PMPool& pool, std::string name, std::string& calls) : pool_(pool), name_(name), calls_(calls) {}
  ~NamedSocket() override { static_cast<void>(Note("end")); }

  // A failed start is not noted, so "broken" shows up in the text by its end alone.
  FRSStatus Init() override { return name_ == "broken" ? FRSStatus::kFailed : Note("init"); }
  void Leave() override { static_cast<void>(Note("leave")); }
  FRSStatus SetDLFont(const FRSFontData& data, std::string_view, FRSFontType) override {
    return AsText(data.bytes) == name_ ? FRSStatus::kOk : FRSStatus::kFailed;
  }
  FRSStatus OpenFont(const FRSFontData& data, PoolPtr<FRSFont>& font) override {
    if (AsText(data.bytes) == name_) font = MakePooled<FRSFont>(pool_);
    // Success is read from the pointer, so the caller has to pass it in empty.
    return font ? FRSStatus::kOk : FRSStatus::kFailed;
  }
  FRSStatus SetFont(FRSFont&, const FRSFontSetting&) override { return Note("set"); }
  FRSStatus RenderGlyph(FRSGlyphCode, FRSGlyph&) override { return Note("render"); }

 private:
  FRSStatus Note(const char* call) {
    calls_ += name_ + "." + call + " ";
    return FRSStatus::kOk;
  }

  PMPool& pool_;
  std::string name_;
  std::string& calls_;
};

class FontRegistry : public testing::Test {
 protected:
  FRSStatus Install(FRSRegistry& registry, uint32_t id, const char* name) {
    // The socket exists before the registry decides, so one that is not kept still notes its end.
    return registry.FRSinstallrip(FRSSocketId{id}, MakePooled<NamedSocket>(pool, pool, name, calls));
  }

  TestPool pool;
  std::string calls;
};

TEST_F(FontRegistry, SendsEachCallToTheSocketThatTookTheFont) {
  {
    // The inner scope destroys the registry before the text is compared, which brings in the final
    // ends.
    FRSRegistry registry;
    EXPECT_EQ(Install(registry, 1, "a"), FRSStatus::kOk);
    // Id 1 is taken: the call succeeds, but the new socket is dropped without being started.
    EXPECT_EQ(Install(registry, 1, "again"), FRSStatus::kOk);
    EXPECT_EQ(Install(registry, 2, "broken"), FRSStatus::kFailed);
    // The failed start left id 2 free.
    EXPECT_EQ(Install(registry, 2, "b"), FRSStatus::kOk);
    EXPECT_EQ(registry.FRSsetdlfont({AsBytes("b")}, "", FRSFontType::kOpenType), FRSStatus::kOk);

    FRSFontHandle a, b, none;
    EXPECT_EQ(registry.FRSpclfindfont({AsBytes("c")}, none), FRSStatus::kFailed);
    // The failed search left this handle without a font, so no socket is asked.
    EXPECT_EQ(registry.FRSsetDirBoldOblFont(none, {}), FRSStatus::kFailed);
    ASSERT_EQ(registry.FRSpclfindfont({AsBytes("a")}, a), FRSStatus::kOk);
    ASSERT_EQ(registry.FRSpclfindfont({AsBytes("b")}, b), FRSStatus::kOk);
    // Selecting the same socket twice causes no leave; going from a to b makes a leave first. The
    // glyph below then goes to b, the last one set.
    for (const FRSFontHandle* font : {&a, &a, &b}) EXPECT_EQ(registry.FRSsetDirBoldOblFont(*font, {}), FRSStatus::kOk);
    FRSGlyph glyph(pool);
    EXPECT_EQ(registry.FRSripchar(FRSGlyphCode::Index(1), glyph), FRSStatus::kOk);
  }
  // Sockets end in reverse order of installation, and b, still selected, gets no leave.
  EXPECT_EQ(calls, "a.init again.end broken.end b.init a.set a.set a.leave b.set b.render b.end a.end ");
}

TEST_F(FontRegistry, HasRoomForSoManyFontsUntilOneIsClosed) {
  FRSRegistry registry;
  ASSERT_EQ(Install(registry, 1, "a"), FRSStatus::kOk);
  // Declared after the registry, so the handles are destroyed before it.
  std::vector<FRSFontHandle> fonts(FRSRegistry::kMaxOpenFonts);
  for (FRSFontHandle& font : fonts) ASSERT_EQ(registry.FRSpclfindfont({AsBytes("a")}, font), FRSStatus::kOk);
  FRSFontHandle extra;
  EXPECT_EQ(registry.FRSpclfindfont({AsBytes("a")}, extra), FRSStatus::kNoRoom);
  // Closing one from the middle is enough to make room.
  fonts[7].FRSclosefont();
  EXPECT_EQ(registry.FRSpclfindfont({AsBytes("a")}, extra), FRSStatus::kOk);
}

}  // namespace
}  // namespace inkcount
