/*
 * Checks what listeners receive from Log, which takes narrow text, and LogWide, which takes wide
 * text: a level and one wide string made of the prefix and the formatted message. The tests share
 * the logger behind GetLogger(), so a listener must be gone when its test ends. The last test
 * bypasses that logger and calls the standard error listener directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Logger.h"
#include "support/LogCapture.h"

namespace {
int heard = 0;
// Serves as a template argument of FromFunction, so it can carry no state of its own and counts in
// a global that the test resets.
void CountRecord(LogRecord) { ++heard; }
}  // namespace

// With no listener a record goes nowhere: nothing on the standard streams,
// and nothing kept for a listener that comes later.
TEST(Logger, NoListenerHasNoEffectAndOneThatLeftHearsNothing) {
  ASSERT_TRUE(GetLogger().IsEmpty());
  heard = 0;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Log(Info, L"[Test():1]: ", "nobody hears %d", 1);
  LogWide(Error, L"[Test():2]: ", L"nobody hears %s", L"this");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // Kept in a variable so that Unsubscribe gets the same delegate that Subscribe got.
  const Delegate<LogRecord> counter = Delegate<LogRecord>::FromFunction<CountRecord>();
  GetLogger().Subscribe(counter);
  EXPECT_EQ(heard, 0) << "a listener heard records logged before it came";
  Log(Info, L"[Test():3]: ", "heard");
  GetLogger().Unsubscribe(counter);
  Log(Info, L"[Test():4]: ", "not heard");
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(GetLogger().IsEmpty());
}

TEST(Logger, AsciiMessageArrivesUnchangedWithPrefixAndLevel) {
  LogCapture capture;
  Log(Warning, L"[System::ReadFile():9]: ", "value %d of %s", 7, "seven");
  ASSERT_EQ(capture.records.size(), 1u);
  EXPECT_EQ(capture.records[0].level, Warning);
  EXPECT_EQ(capture.records[0].text, L"[System::ReadFile():9]: value 7 of seven");
}

TEST(Logger, TwoListenersBothReceiveEveryRecord) {
  LogCapture first;
  LogCapture second;
  Log(Error, L"[A():1]: ", "x");
  LogWide(Info, L"[B():2]: ", L"path %s", L"data/x.grf");
  ASSERT_EQ(first.records.size(), 2u);
  ASSERT_EQ(second.records.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(first.records[i].level, second.records[i].level);
    EXPECT_EQ(first.records[i].text, second.records[i].text);
  }
  EXPECT_EQ(first.records[1].text, L"[B():2]: path data/x.grf");
}

// The limit covers the prefix too: its 12 characters leave room for 4083 of the 5000 in the
// message.
TEST(Logger, LongMessagesAreCutAt4095Characters) {
  LogCapture capture;
  std::string longText(5000, 'a');
  std::wstring longWide(5000, L'b');
  Log(Info, L"[Long():1]: ", "%s", longText.c_str());
  LogWide(Info, L"[Long():2]: ", L"%s", longWide.c_str());
  ASSERT_EQ(capture.records.size(), 2u);
  for (const auto& record : capture.records) EXPECT_EQ(record.text.size(), 4095u);
  EXPECT_EQ(capture.records[0].text.substr(0, 12), L"[Long():1]: ");
  EXPECT_EQ(capture.records[1].text.back(), L'b');
}

TEST(Logger, NarrowBytesAboveAsciiDecodeAsUtf8OrWidenBytewise) {
  LogCapture capture;
  Log(Info, L"", "megt\xC3\xB6lt");  // valid UTF-8 for U+00F6
  // C3 announces a two-byte sequence, but a space follows, so the text is not valid UTF-8 and the
  // byte becomes the character 0xC3.
  Log(Info, L"", "bad \xC3 byte");   // lone lead byte
  ASSERT_EQ(capture.records.size(), 2u);
  EXPECT_EQ(capture.records[0].text, L"megt\u00F6lt");
  EXPECT_EQ(capture.records[1].text, std::wstring(L"bad ") + wchar_t(0xC3) + L" byte");
}

TEST(Logger, DebugOutputWritesUtf8LineToStandardError) {
  testing::internal::CaptureStderr();
  DebugOutputListener(LogRecord{Info, L"[X():1]: megt\u00F6lt"});
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "[X():1]: megt\xC3\xB6lt\n");
}
