// The help page speaks of the settings dialog by the names the dialog shows.
#include "FakeServices.h"
#include "QStringPrinter.h"
#include "TestFiles.h"
#include "Unit2.h"
#include "main.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace temirio {
namespace {

// A caption as a reader sees it: without its accelerator, "閉じる(&C)" as 閉じる, "&OK" as OK.
QString Spoken(QString caption) {
  caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
  return caption.remove(QLatin1Char('&')).trimmed();
}

TEST(HelpPageTest, NamesEveryPageControlAndButtonOfTheDialogAsTheDialogDoes) {
  const QString help = QString::fromUtf8(ReadFile(QStringLiteral(TEMIRIO_HELP_PAGE)));
  ASSERT_FALSE(help.isEmpty());
  QTemporaryDir dir;
  FakeServices fakes;
  TCaptMain mainWindow{fakes.Services(), dir.filePath(QStringLiteral("temirio.ini"))};
  TCaptProp dialog(mainWindow);

  QStringList names;
  for (int node = 0; node < dialog.TreeView1->topLevelItemCount(); ++node) {
    names << dialog.TreeView1->topLevelItem(node)->text(0);
  }
  for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) names << box->title();
  for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    names << button->text();
  }
  names.removeAll(QString());
  QStringList missing;
  for (const QString& name : names) {
    // The one frame around each page repeats its node's name; the hotkey boxes carry their
    // hotkey's name.
    if (!help.contains(Spoken(name))) missing << Spoken(name);
  }
  missing.removeDuplicates();
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
  EXPECT_GE(names.size(), 20) << "the dialog's controls were not found";
}

}  // namespace
}  // namespace temirio
