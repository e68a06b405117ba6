#pragma once
// OUTLINE-2: the outer contours of the selected shapes as closed polylines, computed by
// the program itself from chords of the division angle in Edit2.

#include <optional>
#include <string>
#include <string_view>

#include "cadlink/cad_connection.h"
#include "cadlink/desktop.h"
#include "commands/command_context.h"
#include "commands/outline/outline_records.h"

namespace zelm {

// The texts the command shows. The last two refuse a division angle before any work.
namespace outline2_text {
inline constexpr const char* kSelectPrompt = "図形を選択して下さい.\r\n";
inline constexpr const char* kSelectionFailed = "選択処理失敗";
inline constexpr const char* kNothingSelected = "何も選択されませんでした.\r\n";
inline constexpr const char* kSelected = "図形が選択されました.\r\n";
inline constexpr const char* kTraceFailed = "輪郭線分の作成に失敗しました．";
inline constexpr const char* kAngleNotPositive = "分割角度には0より大きい数値を入力して下さい．";
inline constexpr const char* kAngleTooSmall = "分割角度が小さすぎます．線分が多くなりすぎるため処理できません．";
}  // namespace outline2_text

// More segments than this from the tessellation would not fit in memory.
inline constexpr double kMaxTessellationSize = 1e7;

// The process's own instance, used by the command.
OutlineLists& UnitLists();

// The whole command, from the running check to the deletion of its selection set
// "ssKage". Errors before the selection set is ready propagate to the caller; errors from
// the prompt to the erasing are discarded, their text kept in `discardedError`. Message
// boxes carry `caption`.
void Outline2(CadConnection& cad, Desktop& desktop, FormControls& form, OutlineLists& lists,
              std::string_view caption, std::optional<std::string>& discardedError);

}  // namespace zelm
