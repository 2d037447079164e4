#pragma once

#include "HotKey.h"
#include "RadioGroup.h"

#include <QDialog>
#include <QMargins>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace temirio {

class TCaptMain;
class TFolderDialog;
class TURLLink;
class TWavePlayer;

// The settings dialog: six pages chosen from a tree, working directly on the main window's
// settings record and hotkeys. Its hotkey edits unregister their hotkey while they are edited;
// "&OK" and "更新(&R)" apply every control at once, "閉じる(&C)" and the window frame register the
// stored hotkeys again. It never writes the settings file.
class TCaptProp : public QDialog {
  Q_OBJECT

 public:
  explicit TCaptProp(TCaptMain& main, QWidget* parent = nullptr);
  ~TCaptProp() override;

  // The hotkey edit of hotkey index 1 to 5.
  THotKey* HotKeyEdit(int index) const {
    return std::array{HotKey1, HotKey2, HotKey3, HotKey4, HotKey5}.at(index - 1);
  }

  QTreeWidget* TreeView1;
  QPushButton* Button1;  // "&OK"
  QPushButton* Button3;  // "閉じる(&C)"
  QPushButton* Button4;  // "更新(&R)"
  QPushButton* Button2;  // "ヘルプ(&H)"

  // The pages: version, hotkeys, hotkeys 2, capture, saved files, other settings.
  QWidget* Panel5;
  QWidget* Panel1;
  QWidget* Panel6;
  QWidget* Panel3;
  QWidget* Panel2;
  QWidget* Panel4;

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label5;
  TURLLink* URLlink1;
  TURLLink* URLlink3;

  THotKey* HotKey1;
  THotKey* HotKey2;
  THotKey* HotKey3;
  THotKey* HotKey4;
  THotKey* HotKey5;

  QSpinBox* SpinEdit1;
  QLabel* Label10;
  QLineEdit* Edit3;
  QToolButton* SpeedButton2;  // "再生"
  QToolButton* SpeedButton1;  // "停止"
  QToolButton* SpeedButton3;  // "ファイル"
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox1;
  QPushButton* Button5;  // "プリンタ設定"

  TRadioGroup* SaveItem;
  QLineEdit* Edit1;
  QLabel* Label8;
  QLabel* Label11;
  QComboBox* ComboBox1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QLineEdit* Edit2;
  QPushButton* Button6;  // "参照"

  TRadioGroup* RadioGroup1;

  // The preview's own player; gone once the dialog has closed.
  TWavePlayer* PreviewPlayer = nullptr;
  // The folder chooser of the latest "参照".
  TFolderDialog* FolderChooser = nullptr;

  // The handlers, each run by its control's event under the error guard.
  void TreeView1Change(QTreeWidgetItem* node);
  void HotKeyEnter(int index);
  void Button1Click();
  void Button3Click();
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
};

// The open settings dialog, null while none is open.
extern TCaptProp* CaptProp;

}  // namespace temirio
