// Mutations that know just enough of XML to leave it well formed.
#include <algorithm>
#include <random>
#include <vector>

#include "tests/fuzz/harness.h"
#include "xpsrip/base/ascii.h"

// libFuzzer defines this and has no header for it. It changes the bytes in place and returns their
// new count, which is at most maxSize.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace inkcount {
namespace {

using Pieces = std::vector<std::string_view>;

// clang-format off
constexpr std::string_view kNumbers[] = {
    "0", "1", "-1", "2", "0.5", "0.001", "1e-7", "1e-20", "1e-44", "1e-310", "255", "1000", "32767", "65536", "-65536",
    "1e6", "8388608", "1e8", "2147483647", "-2147483648", "4294967296", "1e19", "3e38", "-3e38", "1e308"};
// clang-format on

// The longest stretches of characters that `belongs` accepts.
Pieces Runs(std::string_view text, bool (*belongs)(char)) {
  // The pieces are views into `text`, so they are valid only until it changes.
  Pieces runs;
  for (auto at = text.begin(); (at = std::find_if(at, text.end(), belongs)) != text.end();) {
    const auto end = std::find_if_not(at, text.end(), belongs);
    runs.emplace_back(at, end);
    at = end;
  }
  return runs;
}

// With the blank before them.
Pieces Attributes(std::string_view text) {
  Pieces attributes;
  // Looks for each `="`, then back to the nearest blank and on to the closing quote: `<Path
  // Data="M 0,0" Fill="#000"/>` gives ` Data="M 0,0"` and ` Fill="#000"`.
  for (size_t at = 0; (at = text.find("=\"", at)) != text.npos; at += 2) {
    const size_t begin = text.rfind(' ', at), end = text.find('"', at + 2);
    if (begin != text.npos && end != text.npos) attributes.push_back(text.substr(begin, end + 1 - begin));
  }
  return attributes;
}

// With their content.
Pieces Elements(std::string_view text) {
  Pieces elements;
  // Where the start tags begin that are not closed yet. Every closing tag ends the latest of them,
  // whatever its name, so inner elements come first: `<A><B/></A>` gives `<B/>`, then the whole.
  std::vector<size_t> open;
  for (size_t at = 0, end; (end = text.find('>', at = text.find('<', at))) != text.npos; at = end) {
    const bool closes = text[at + 1] == '/';
    if (!closes) open.push_back(at);
    // Passes over start tags that have content to come, and closing tags with nothing open.
    if (open.empty() || !(closes || text[end - 1] == '/')) continue;
    elements.push_back(text.substr(open.back(), end + 1 - open.back()));
    open.pop_back();
  }
  return elements;
}

// Keeps the `<` or blank in front, so an element never matches an attribute of the same name. The
// search starts at 2 to step over that character.
std::string_view NameOf(std::string_view piece) { return piece.substr(0, piece.find_first_of(" =>/", 2)); }
// Includes the closing quote: ` Opacity="0.5"` gives `0.5"`. Whoever puts a value in place must
// therefore bring a quote along.
std::string_view ValueOf(std::string_view attribute) { return attribute.substr(attribute.find('"') + 1); }

// Every step picks views into text_ and ends with at most one Replace, because the views are no
// longer valid after it. The donor is only viewed and must outlive the object.
class Mutator {
 public:
  Mutator(std::string text, std::string_view donor, unsigned seed)
      : text_(std::move(text)), donor_(donor), dice_(seed) {}

  std::string Mutate() {
    using Step = void (Mutator::*)();
    // ChangeNumber stands here three times to be picked in a third of the cases.
    constexpr Step kSteps[] = {&Mutator::ChangeNumber, &Mutator::ChangeNumber,  &Mutator::ChangeNumber,
                               &Mutator::MutateValue,  &Mutator::BorrowValue,   &Mutator::AddAttribute,
                               &Mutator::AddElement,   &Mutator::BorrowElement, &Mutator::Drop};
    for (int steps = 1 + dice_() % 3; steps > 0; --steps) (this->*Pick(kSteps))();
    return text_;
  }

 private:
  template <typename Range>
  auto Pick(const Range& range) -> std::remove_cvref_t<decltype(range[0])> {
    // The view returned here has no data, which Replace takes as nothing to do. So a step needs no
    // check of its own when the text has no fitting piece.
    if (std::empty(range)) return {};
    return range[dice_() % std::size(range)];
  }
  std::string_view Source() { return dice_() % 2 ? donor_ : text_; }

  // `piece` lies in the text, or is nothing.
  void Replace(std::string_view piece, std::string_view with) {
    // An empty piece that does point into the text makes this an insertion. `with` may be a view
    // of text_ too, so it is copied before the text changes.
    if (piece.data()) text_.replace(piece.data() - text_.data(), piece.size(), std::string(with));
  }

  // One of the same name, most of the time.
  std::string_view PickLike(std::string_view piece, Pieces others) {
    if (dice_() % 4) std::erase_if(others, [&](std::string_view other) { return NameOf(other) != NameOf(piece); });
    return Pick(others);
  }

  void ChangeNumber() {
    // A point is not part of a run, so "0.5" is two numbers, and either half can be replaced.
    const std::string_view number = Pick(Runs(text_, [](char c) { return IsDigit(c) || c == '-'; }));
    // The second choice lies between -20 and 119; the cast comes before the subtraction, which
    // would otherwise wrap around.
    Replace(number, dice_() % 2 ? Pick(kNumbers) : std::to_string(static_cast<int>(dice_() % 140) - 20));
  }

  void MutateValue() {
    const std::string_view attribute = Pick(Attributes(text_));
    if (attribute.empty()) return;
    std::string value(ValueOf(attribute));
    // Leaves out the closing quote, which is added again at the end. The value may grow by up to
    // 64 bytes, and these can be any, even a quote or `<`, so this step can break the markup.
    const size_t size = value.size() - 1;
    value.resize(size + 64);
    value.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(value.data()), size, value.size()));
    Replace(ValueOf(attribute), value + '"');
  }

  void BorrowValue() {
    const std::string_view attribute = Pick(Attributes(text_));
    const std::string_view other = PickLike(attribute, Attributes(Source()));
    if (!attribute.empty() && !other.empty()) Replace(ValueOf(attribute), ValueOf(other));
  }

  void AddAttribute() {
    const std::string_view element = Pick(Elements(text_));
    const std::string_view other = PickLike(element, Elements(Source()));
    // The empty view just behind the element's name is where the attribute goes in, with the blank
    // that it brings. Cutting `other` at its first `>` keeps attributes of its children out.
    Replace(element.substr(NameOf(element).size(), 0), Pick(Attributes(other.substr(0, other.find('>')))));
  }

  void AddElement() {
    const std::string_view element = Pick(Elements(text_));
    const std::string other(PickLike(element, Elements(Source())));
    // Mostly puts the other element in front as a sibling; one time in four it wraps both in a new
    // Canvas, which makes the nesting deeper.
    if (dice_() % 4) return Replace(element.substr(0, 0), other);
    Replace(element,
            "<Canvas Opacity=\"0.5\" RenderTransform=\"1,0,0,1,0,0\">" + std::string(element) + other + "</Canvas>");
  }

  void BorrowElement() {
    const std::string_view element = Pick(Elements(text_));
    // When no element of the wanted name is found, the replacement is empty and the element is
    // dropped.
    Replace(element, PickLike(element, Elements(Source())));
  }

  void Drop() { Replace(Pick(dice_() % 2 ? Elements(text_) : Attributes(text_)), ""); }

  std::string text_;
  std::string_view donor_;
  std::mt19937 dice_;
};

}  // namespace

size_t MutateMarkup(uint8_t* data, size_t size, size_t maxSize, unsigned seed, std::string_view donor) {
  // One seed in eight goes straight to libFuzzer's own mutations, as does a result that is empty
  // or too long. `data` is not written before the copy, so these start from the unchanged input.
  if (seed % 8 != 0) {
    const std::string text = Mutator(InputText(data, size), donor, seed).Mutate();
    if (!text.empty() && text.size() <= maxSize) return std::copy(text.begin(), text.end(), data) - data;
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

}  // namespace inkcount
