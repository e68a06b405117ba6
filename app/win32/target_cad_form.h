#pragma once
// The target dialog: the list of target applications with the name and ProgID edits and
// the add, delete and change buttons. Created once, hidden between showings; its list and
// edits keep their contents.

#include <windows.h>

#include <filesystem>
#include <string>

#include "cadlink/target_list.h"
#include "cadlink/win32/window_base.h"

namespace zelm {

class TTargetCADForm : public Win32Window<TTargetCADForm> {
 public:
  // Creates the hidden dialog; `applicationTitle` captions its error boxes.
  TTargetCADForm(HINSTANCE instance, std::filesystem::path listFile, std::string applicationTitle);
  ~TTargetCADForm();
  TTargetCADForm(const TTargetCADForm&) = delete;
  TTargetCADForm& operator=(const TTargetCADForm&) = delete;

  HWND Handle() const { return window_; }

  // Shows the dialog modally over `owner`; true when it was closed with OK.
  bool ShowModal(HWND owner, const std::string& targetProgId);
  // The edits' texts, as the caller takes them after OK.
  std::string NameText() const;
  std::string ProgIdText() const;

  static constexpr const wchar_t* kClassName = L"TTargetCADForm";

 private:
  enum Id : int {
    kListBox1 = 101,
    kButton1,
    kButton2,
    kGroupBox1,
    kLabel1,
    kEdit1,
    kLabel2,
    kEdit2,
    kSpeedButton1,
    kSpeedButton2,
    kSpeedButton3
  };

  friend class Win32Window<TTargetCADForm>;

  static LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void Layout();
  // Runs one of the editor's actions with the edits' texts, then shows its result; an error
  // is shown in the toolkit's way and leaves the screen as the editor left it.
  template <class Action>
  void Run(Action&& action);
  void ReadEdits();
  void ShowEditor();
  // The list's two columns: the name, and the ProgID at one place for every entry, after the
  // widest name.
  void DrawEntry(const DRAWITEMSTRUCT& item) const;
  int EntryHeight() const;
  void Close(bool ok);

  HWND Control(Id id) const { return GetDlgItem(window_, id); }

  HINSTANCE instance_;
  std::string title_;
  TargetListEditor editor_;
  HWND owner_ = nullptr;  // while shown
  int dpi_ = 96;
  int progIdColumn_ = 0;  // where the ProgIDs start, in pixels from the list's left
  bool open_ = false;
  bool ok_ = false;
};

}  // namespace zelm
