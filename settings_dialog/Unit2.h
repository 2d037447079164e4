#pragma once

#include "SettingsDialog.h"
#include "ui_Unit2.h"

#include <QDialog>
#include <QMargins>
#include <array>

class QTreeWidgetItem;

namespace temirio {

class TCaptMain;
class TFolderDialog;
class TWavePlayer;

// The settings dialog: six pages chosen from a tree, working directly on the main window's
// settings record and hotkeys. Its hotkey edits unregister their hotkey while they are edited;
// "&OK" and "更新(&R)" apply every control at once, "閉じる(&C)" and the window frame register the
// stored hotkeys again. It never writes the settings file.
//
// The controls come from the form resources/forms/Unit2.ui, each the member of its object name
// (TreeView1, Button1 "&OK", the pages Panel1 .. Panel6, HotKey1 .. HotKey5, Edit1 ...).
class TCaptProp : public QDialog, public Ui::TCaptProp, public ISettingsDialog {
  Q_OBJECT

 public:
  explicit TCaptProp(TCaptMain& main, QWidget* parent = nullptr);
  ~TCaptProp() override;

  // ISettingsDialog
  TCaptPropValues Values() const override;
  bool Visible() const override { return isVisible(); }
  void ShowModal() override { exec(); }
  void Release() override { deleteLater(); }

  // The hotkey edit of hotkey index 1 to 5.
  THotKey* HotKeyEdit(int index) const {
    return std::array{HotKey1, HotKey2, HotKey3, HotKey4, HotKey5}.at(index - 1);
  }

  // The preview's own player; gone once the dialog has closed.
  TWavePlayer* PreviewPlayer = nullptr;
  // The folder chooser of the latest "参照".
  TFolderDialog* FolderChooser = nullptr;

  // The handlers, each run by its control's event under the error guard.
  void TreeView1Change(QTreeWidgetItem* node);
  void HotKeyEnter(int index);
  void Button1Click();
  void Button3Click() override;
  void Button4Click();
  void Button2Click();
  void Button5Click();
  void RadioButtonClick();
  void Button6Click();
  void SpeedButton3Click();
  void SpeedButton2Click();
  void SpeedButton1Click();
  void Edit3Change();
  void SaveItemClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void FormCreate();
  void FormShow();
  void FormCloseQuery();
  // Shows the dialog at its outer size again once the window frame is known or has changed.
  void RefitToFrame();

  // The checks of "&OK" and "更新(&R)", then ApplySettings; false when a check stopped it.
  bool CheckAndApply();
  void RegisterStoredHotKeys();
  // Marks each hotkey edit whose combination the latest apply could not register, saying why.
  void MarkRefusedHotKeys();
  void Message(const QString& text);

  TCaptMain& main_;
  // A close started by "&OK" or "閉じる(&C)"; any other close comes through the window frame.
  bool closingByButton_ = false;
  // The window frame the outer size was last worked out with.
  QMargins sizedWithFrame_;
  // HotKey1 keeps the focus it gets at creation, its page shown or not, until the user moves
  // the focus elsewhere.
  bool focusStaysOnHotKey1_ = true;
};

// Makes a new dialog working on `main`: the factory the program gives the main window.
ISettingsDialog* NewCaptProp(TCaptMain& main);

}  // namespace temirio
