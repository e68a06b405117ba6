#pragma once
// Control ids of the main window's command strip, for the window and for programs that
// drive it (the end-to-end tests): buttons 1000 + number, check boxes 2000 + number,
// edits 3000 + number, labels 4000 + number, the memo 5001.

namespace zelm::strip {

inline constexpr int kButton1 = 1001;   // CAD: target dialog
inline constexpr int kButton23 = 1023;  // Z_ELMAR
inline constexpr int kButton28 = 1028;  // OUTLINE
inline constexpr int kButton30 = 1030;  // E_RECT
inline constexpr int kButton32 = 1032;  // OUTLINE-2
inline constexpr int kLabel1 = 4001;
inline constexpr int kLabel2 = 4002;
inline constexpr int kEdit1 = 3001;
inline constexpr int kEdit2 = 3002;
inline constexpr int kCheckBox1 = 2001;
inline constexpr int kCheckBox2 = 2002;
inline constexpr int kCheckBox3 = 2003;
inline constexpr int kCheckBox4 = 2004;
inline constexpr int kCheckBox5 = 2005;
inline constexpr int kMemo1 = 5001;

// The target dialog's controls.
inline constexpr int kTargetListBox1 = 101;
inline constexpr int kTargetButton1 = 102;  // OK
inline constexpr int kTargetButton2 = 103;  // cancel
inline constexpr int kTargetEdit1 = 106;
inline constexpr int kTargetEdit2 = 108;
inline constexpr int kTargetSpeedButton1 = 109;  // add

}  // namespace zelm::strip
