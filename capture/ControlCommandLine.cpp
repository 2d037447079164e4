/*
 * Turns the command line into a TControlCommand and leaves acting on it to the caller: nothing is
 * run or printed here. ParseCommandLine lets QCommandLineParser split the arguments, then checks
 * them in stages, and the first check that fails returns Misuse with a one-line message. What
 * passes becomes Help, Version, a Call with method name and arguments, or the default Run.
 * kCaptureKinds ties the words of --capture to hotkey numbers and is read in both directions.
 */
#include "ControlCommandLine.h"

#include <QCommandLineParser>
#include <array>
#include <utility>

namespace temirio {

namespace {

struct TCaptureKind {
  const char* name;
  int index;
};
// The words are also spelled out in two error messages and in UsageText, which have to follow a
// change here.
constexpr std::array<TCaptureKind, 5> kCaptureKinds{
    {{"desktop", 1}, {"window", 2}, {"client", 3}, {"delay", 4}, {"sequence", 5}}};

// The options QGuiApplication and QApplication take for themselves, hidden from our usage.
constexpr std::array kQtValueOptions{"platform", "platformpluginpath", "platformtheme", "plugin",
                                     "display", "session", "style", "stylesheet", "name",
                                     "geometry", "qwindowgeometry", "title", "qwindowtitle",
                                     "icon", "qwindowicon", "qmljsdebugger", "visual"};
// Kept apart from the value options because the parser must know whether the next argument belongs
// to the option: "-session id" consumes "id", while after "-reverse" the same word would be a
// positional argument and be refused.
constexpr std::array kQtFlagOptions{"reverse", "nograb", "dograb", "sync", "widgetcount",
                                    "qwindowalwaysontop"};

TControlCommand Misuse(const QString& error) {
  TControlCommand command;
  command.action = TControlCommand::Action::Misuse;
  command.error = error;
  return command;
}

TControlCommand Call(const QString& method, QVariantList arguments = {}) {
  TControlCommand command;
  command.action = TControlCommand::Action::Call;
  command.method = method;
  command.arguments = std::move(arguments);
  return command;
}

}  // namespace

TControlCommand ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // Qt's options are single-dash words ("-session id"), never bundled letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // The descriptions stay empty because UsageText holds the wording. A new command needs an entry
  // there and in the list `ours` below as well.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, {});
  // The value name "kind" is what makes this option take a value; the other commands have none and
  // are plain flags.
  const QCommandLineOption capture(QStringLiteral("capture"), {}, QStringLiteral("kind"));
  const QCommandLineOption pause(QStringLiteral("pause"), {});
  const QCommandLineOption resume(QStringLiteral("resume"), {});
  const QCommandLineOption settings(QStringLiteral("settings"), {});
  const QCommandLineOption quit(QStringLiteral("quit"), {});
  parser.addOptions({help, version, capture, pause, resume, settings, quit});
  for (const char* name : kQtValueOptions) {
    QCommandLineOption option(QString::fromLatin1(name), {}, QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kQtFlagOptions) {
    QCommandLineOption option(QString::fromLatin1(name), {});
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  // Unlike process(), parse() does not exit the program on an error, so the failure can be
  // returned as Misuse.
  if (!parser.parse(arguments)) {
    // Qt's own message is English; ours names the argument.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      // As it was written, dashes and all; Qt names it without them.
      QString written = unknown.front();
      // Skips the program's name, then strips the dashes and anything from "=" on before
      // comparing: "--foo=3" is compared as "foo" and reported as "--foo". Without a match the
      // name from Qt is shown.
      for (const QString& argument : arguments.mid(1)) {
        QString name = argument;
        while (name.startsWith(u'-')) name.remove(0, 1);
        // An argument equal to its stripped form had no dash, so it is a plain word and not the
        // option looked for.
        if (name.section(u'=', 0, 0) == unknown.front() && name != argument) {
          written = argument.section(u'=', 0, 0);
          break;
        }
      }
      return Misuse(QStringLiteral("知らないオプションです: %1").arg(written));
    }
    // The only other failure: the last option lacks its value.
    if (arguments.back() == u"--capture") {
      return Misuse(QStringLiteral(
          "--capture には撮影の種類が要ります (desktop, window, client, delay, sequence)"));
    }
    return Misuse(QStringLiteral("オプション %1 の値がありません").arg(arguments.back()));
  }
  // Every command is an option, so a bare word is refused: in "--capture desktop window" the
  // parser takes "desktop" as the value and "window" is left over.
  if (!parser.positionalArguments().isEmpty()) {
    return Misuse(
        QStringLiteral("余分な引数があります: %1").arg(parser.positionalArguments().front()));
  }

  // One command at a time ("--pause --quit" would leave the order to chance); optionNames()
  // lists an option once for each time it is given.
  int given = 0;
  for (const QString& name : parser.optionNames()) {
    static const QStringList ours{
        QStringLiteral("h"),       QStringLiteral("help"),     QStringLiteral("v"),
        QStringLiteral("version"), QStringLiteral("capture"),  QStringLiteral("pause"),
        QStringLiteral("resume"),  QStringLiteral("settings"), QStringLiteral("quit")};
    // Names come as they were typed, which is why both "h" and "help" are listed. Options of Qt
    // are not counted, so "-session id --quit" gives 1, while "--pause --pause" gives 2 and is
    // refused.
    if (ours.contains(name)) ++given;
  }
  if (given > 1) return Misuse(QStringLiteral("コマンドは一度に一つだけです"));

  // At most one of our options is set from here on, so the order of these tests does not affect
  // the result.
  if (parser.isSet(help)) {
    TControlCommand command;
    command.action = TControlCommand::Action::Help;
    return command;
  }
  if (parser.isSet(version)) {
    TControlCommand command;
    command.action = TControlCommand::Action::Version;
    return command;
  }
  if (parser.isSet(capture)) {
    const QString kind = parser.value(capture);
    for (const TCaptureKind& known : kCaptureKinds) {
      // The comparison is exact, case included: "client" becomes Capture with the single argument
      // 3, and "Client" is refused below.
      if (kind == QLatin1String(known.name)) return Call(QStringLiteral("Capture"), {known.index});
    }
    return Misuse(
        QStringLiteral("撮影の種類 \"%1\" はありません (desktop, window, client, delay, sequence)")
            .arg(kind));
  }
  // Pause and resume pass the wanted state instead of toggling, so a repeated --pause does not
  // resume the program.
  if (parser.isSet(pause)) return Call(QStringLiteral("SetPaused"), {true});
  if (parser.isSet(resume)) return Call(QStringLiteral("SetPaused"), {false});
  if (parser.isSet(settings)) return Call(QStringLiteral("ShowSettings"));
  if (parser.isSet(quit)) return Call(QStringLiteral("Quit"));
  // Reached without a command of ours, even if Qt options were given; the default action is Run.
  return {};
}

// The reverse of the lookup for --capture; an index that is not in the table gives a null string.
QString CaptureKindName(int index) {
  for (const TCaptureKind& known : kCaptureKinds) {
    if (known.index == index) return QString::fromLatin1(known.name);
  }
  return {};
}

// The numbers in brackets repeat the indexes of kCaptureKinds, and the exit statuses repeat the
// kCommand constants of the header. Both are plain text here, so a change there must be carried
// over by hand.
QString UsageText() {
  return QStringLiteral(
      "使い方: temirio [コマンド]\n"
      "\n"
      "コマンドなしで起動すると常駐し、通知領域にアイコンを出します (このディスプレイで\n"
      "すでに動いていれば \"Thanks\" と表示して終わります)。コマンドは動いている Temirio に\n"
      "届き、そのホットキーやメニューと同じことをさせます。\n"
      "\n"
      "  --capture desktop   画面全体を撮影する (ホットキー 1)\n"
      "  --capture window    手前のウィンドウを枠ごと撮影する (2)\n"
      "  --capture client    手前のウィンドウの中身を撮影する (3)\n"
      "  --capture delay     遅延撮影を始める (4)\n"
      "  --capture sequence  連続撮影を始める、または止める (5)\n"
      "  --pause             一時停止する (アイコンのクリックと同じ)\n"
      "  --resume            一時停止から再開する\n"
      "  --settings          設定画面を開く (開いていれば手前に出す)\n"
      "  --quit              終了する (メニューの「終了」と同じ)\n"
      "  -h, --help          この説明を表示する\n"
      "  -v, --version       版を表示する\n"
      "\n"
      "desktop、window、client の撮影は、ファイルが書き終わってから戻ります。\n"
      "\n"
      "終了状態:\n"
      "  0  コマンドが成功した\n"
      "  1  動いている Temirio がない、別のディスプレイで動いている、一時停止中で断られた、\n"
      "     または失敗した (理由を標準エラーに出します)\n"
      "  2  コマンド ラインの誤り (この説明を標準エラーに出します)\n");
}

QString VersionText() { return QStringLiteral("Temirio 1.70"); }

}  // namespace temirio
