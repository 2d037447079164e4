/*
 * Checks how command line arguments become a TControlCommand: a call with a method name and its
 * values, a help or version request, a plain start, or a misuse with its error text. The tests are
 * tables of argument lists fed through one helper. The last test covers the comparison of X
 * display names, which has to see through different spellings of one server.
 */
#include "ControlCommandLine.h"
#include "DisplayName.h"

#include <gtest/gtest.h>

namespace temirio {
namespace {

using Action = TControlCommand::Action;

// Puts the program name first, as a real argument list has it, so the tables hold only what the
// user types.
TControlCommand Parse(const QStringList& arguments) {
  return ParseCommandLine(QStringList{QStringLiteral("temirio")} + arguments);
}

TEST(ControlCommandLineTest, EachCommandNamesItsMethodAndArguments) {
  struct Case {
    QStringList arguments;
    QString method;
    QVariantList values;
  };
  // The capture words map to the kinds 1 to 5, the same numbers that ControlServiceTest passes to
  // Capture. The value may follow as its own argument or after an equals sign.
  const std::vector<Case> cases{
      {{"--capture", "desktop"}, "Capture", {1}},
      {{"--capture=window"}, "Capture", {2}},
      {{"--capture", "client"}, "Capture", {3}},
      {{"--capture", "delay"}, "Capture", {4}},
      {{"--capture", "sequence"}, "Capture", {5}},
      {{"--pause"}, "SetPaused", {true}},
      {{"--resume"}, "SetPaused", {false}},
      {{"--settings"}, "ShowSettings", {}},
      {{"--quit"}, "Quit", {}},
  };
  for (const Case& c : cases) {
    const TControlCommand command = Parse(c.arguments);
    EXPECT_EQ(command.action, Action::Call) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(command.method, c.method) << c.arguments.join(' ').toStdString();
    // Whole lists are compared, so a stray value on a command without arguments, such as --quit,
    // fails too.
    EXPECT_EQ(command.arguments, c.values) << c.arguments.join(' ').toStdString();
  }
}

TEST(ControlCommandLineTest, HelpVersionAndTheResidentStart) {
  for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"-h"}}) {
    EXPECT_EQ(Parse(arguments).action, Action::Help);
  }
  for (const QStringList& arguments : {QStringList{"--version"}, QStringList{"-v"}}) {
    EXPECT_EQ(Parse(arguments).action, Action::Version);
  }
  EXPECT_EQ(VersionText(), QStringLiteral("Temirio 1.70"));
  // Qt's own options, which a session manager's restart command carries, start the program.
  for (const QStringList& arguments :
       {QStringList{}, QStringList{"-session", "10d2f3a"},
        QStringList{"-display", ":3", "-reverse"}, QStringList{"--platform", "xcb"}}) {
    // The values after -session, -display and --platform must be consumed with their option; left
    // over, they would look like the bare word "capture", which is a misuse.
    EXPECT_EQ(Parse(arguments).action, Action::Run) << arguments.join(' ').toStdString();
  }
}

// Every misuse names what was wrong, in Japanese; none reaches the running program.
TEST(ControlCommandLineTest, MisuseNamesWhatWasWrong) {
  struct Case {
    QStringList arguments;
    QString named;
  };
  // The second column is the part of the error that tells the user what to mend. An unknown option
  // is named without its value, a missing capture kind gets the list of choices, and two commands
  // are refused even when they are the same one twice.
  const std::vector<Case> cases{
      {{"--frobnicate"}, "--frobnicate"},
      {{"--frob=1"}, "--frob"},
      {{"-x"}, "-x"},
      {{"--capture", "screen"}, "screen"},
      {{"--capture"}, "desktop, window"},
      {{"-display"}, "-display"},
      {{"capture"}, "capture"},
      {{"--pause", "--quit"}, "一つ"},
      {{"--pause", "--pause"}, "一つ"},
      {{"--help", "--version"}, "一つ"},
  };
  for (const Case& c : cases) {
    const TControlCommand command = Parse(c.arguments);
    EXPECT_EQ(command.action, Action::Misuse) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(command.error.contains(c.named)) << command.error.toStdString();
  }
}

TEST(ControlCommandLineTest, TheUsageListsEveryCommandAndTheExitStatuses) {
  const QString usage = UsageText();
  // The digits stand between double spaces so that they match the column of exit statuses and not
  // a digit elsewhere in the text.
  for (const char* text :
       {"--capture desktop", "--capture window", "--capture client", "--capture delay",
        "--capture sequence", "--pause", "--resume", "--settings", "--quit", "--help", "--version",
        "終了状態", "  0  ", "  1  ", "  2  "}) {
    EXPECT_TRUE(usage.contains(QString::fromUtf8(text))) << text;
  }
  EXPECT_TRUE(usage.endsWith(u'\n'));
}

TEST(DisplayNameTest, SameServerWhateverTheSpelling) {
  struct Case {
    const char* one;
    const char* other;
    bool same;
  };
  // The screen number is ignored, so :0.1 equals unix:0.0, and "unix" means the same as no host.
  // Display numbers compare as numbers: :00 is :0, while :1 is not :10 although it begins alike. A
  // name without a display number equals only its own spelling.
  const std::vector<Case> cases{
      {":0", ":0", true},         {":0", ":0.0", true},         {":0", "unix:0", true},
      {":0.1", "unix:0.0", true}, {":0", ":1", false},          {":1", ":10", false},
      {"host:0", ":0", false},    {"host:0", "host:0.0", true}, {":00", ":0", true},
      {"odd", "odd", true},       {"odd", ":0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameDisplay(QString::fromLatin1(c.one), QString::fromLatin1(c.other)), c.same)
        << c.one << " " << c.other;
  }
}

}  // namespace
}  // namespace temirio
