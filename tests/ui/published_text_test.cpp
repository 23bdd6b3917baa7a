// The lock-free hand-over of a control's text: every length a slot holds,
// texts kept elsewhere, and a reader that never sees half of a text while the
// run keeps writing.
#include "ui/published_text.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace zorvikan::ui {
namespace {

TEST(PublishedTextTest, HandsOverTextsOfEveryLengthItHolds) {
  PublishedText slot;
  uint32_t seen = 0;
  std::string out = "old";
  EXPECT_EQ(slot.ReadIfNewer(seen, out), PublishedText::Read::Same);
  for (std::size_t size = 0; size <= PublishedText::kCapacity; ++size) {
    SCOPED_TRACE(size);
    std::string text;
    for (std::size_t i = 0; i < size; ++i)
      text += static_cast<char>((i * 37 + size) % 256);
    ASSERT_TRUE(slot.Publish(text));
    ASSERT_EQ(slot.ReadIfNewer(seen, out), PublishedText::Read::New);
    EXPECT_EQ(out, text);
    EXPECT_EQ(slot.ReadIfNewer(seen, out), PublishedText::Read::Same);
  }
}

TEST(PublishedTextTest, TheSameTextSetAgainIsNewAgain) {
  PublishedText slot;
  uint32_t seen = 0;
  std::string out;
  ASSERT_TRUE(slot.Publish(" 1:234/567"));
  EXPECT_EQ(slot.ReadIfNewer(seen, out), PublishedText::Read::New);
  ASSERT_TRUE(slot.Publish(" 1:234/567"));
  EXPECT_EQ(slot.ReadIfNewer(seen, out), PublishedText::Read::New);
  EXPECT_EQ(out, " 1:234/567");
}

TEST(PublishedTextTest, ALongerTextIsLeftToTheWriterToKeep) {
  PublishedText slot;
  uint32_t seen = 0;
  std::string out = "kept";
  EXPECT_FALSE(slot.Publish(std::string(PublishedText::kCapacity + 1, 'x')));
  EXPECT_EQ(slot.ReadIfNewer(seen, out), PublishedText::Read::Same);
  slot.PublishElsewhere();
  EXPECT_EQ(slot.ReadIfNewer(seen, out), PublishedText::Read::Elsewhere);
  EXPECT_EQ(out, "kept");
  ASSERT_TRUE(slot.Publish("short"));
  EXPECT_EQ(slot.ReadIfNewer(seen, out), PublishedText::Read::New);
  EXPECT_EQ(out, "short");
}

// Text n is n % 26 + 'a' repeated n % 200 times: a torn read would mix
// letters or give a length that does not go with its letter.
TEST(PublishedTextTest, AReaderNeverSeesPartOfOneTextAndPartOfAnother) {
  constexpr int kTexts = 200'000;
  PublishedText slot;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int n = 1; n <= kTexts; ++n) {
      slot.Publish(std::string(n % 200, static_cast<char>('a' + n % 26)));
    }
    done.store(true);
  });
  uint32_t seen = 0;
  std::string out;
  int torn = 0;
  int read = 0;
  while (!done.load()) {
    if (slot.ReadIfNewer(seen, out) != PublishedText::Read::New) continue;
    ++read;
    if (out.empty()) continue;
    const char letter = out[0];
    if (out.find_first_not_of(letter) != std::string::npos) ++torn;
    // Lengths n % 200 and letters n % 26 agree for some n below kTexts.
    bool possible = false;
    for (int n = static_cast<int>(out.size()); n <= kTexts && !possible;
         n += 200) {
      possible = 'a' + n % 26 == letter;
    }
    if (!possible) ++torn;
  }
  writer.join();
  EXPECT_EQ(torn, 0) << "of " << read << " texts read";
  // The last text, read now or in the loop already.
  EXPECT_NE(slot.ReadIfNewer(seen, out), PublishedText::Read::Busy);
  EXPECT_EQ(out,
            std::string(kTexts % 200, static_cast<char>('a' + kTexts % 26)));
}

}  // namespace
}  // namespace zorvikan::ui
