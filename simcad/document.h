#pragma once
// One open drawing of the stand-in CAD: its entities in model-space order with a look-up by
// handle, its view with the zoom history, its system variables and its command line.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cadlink/variant.h"
#include "simcad/drawing.h"
#include "simcad/shapes/block_geometry.h"

namespace zelm::simcad {

// What the document's command line hands the typed text to, as the document and the windows
// see it: the command interpreter (command_line/), which knows the commands and AutoLISP. The
// document owns it.
class CommandProcessor {
 public:
  virtual ~CommandProcessor() = default;
  virtual void Type(std::string_view text) = 0;
  // The end of one text sent to the command line: a command left waiting for a click at its
  // prompt gets it from the user now.
  virtual void TextEnded() = 0;
  // ESC: the running command ends without effect and the typed line is cleared.
  virtual void Cancel() = 0;

  // The user at the CAD's prompts: a clicked point, or nothing when the user pressed ESC.
  using UserPoint = std::function<std::optional<Vec3>(const std::string& prompt)>;
  virtual void SetUser(UserPoint user) = 0;

  // Every line the command line has shown: prompts, messages, echoed values, errors.
  virtual const std::vector<std::string>& Output() const = 0;
  // The text typed since the last input ended.
  virtual const std::string& PendingInput() const = 0;
  virtual bool CommandRunning() const = 0;
};

// An entity taken out by ERASE, with its model-space position, for OOPS.
struct ErasedEntity {
  std::size_t index = 0;
  Entity entity;
};

struct ViewBox {
  double minX = 0.0, minY = 0.0, maxX = 1.0, maxY = 1.0;
  friend bool operator==(const ViewBox&, const ViewBox&) = default;
};

class SimDocument {
 public:
  explicit SimDocument(std::string name = "Drawing1.dxf");
  ~SimDocument();
  // The command line holds on to its document.
  SimDocument(const SimDocument&) = delete;
  SimDocument& operator=(const SimDocument&) = delete;

  // Deeper nesting of blocks than any real drawing holds: a file with more is refused.
  static constexpr std::size_t kMaxBlockNesting = 1000;

  // Replaces the drawing by the file's; raises AutomationError with the reader's message, and
  // for blocks nested deeper than kMaxBlockNesting.
  void Open(const std::filesystem::path& path);
  void SaveAs(const std::filesystem::path& path);
  const std::string& Name() const { return name_; }
  const std::string& FullName() const { return fullName_; }
  // Whether entities or blocks were added, erased or put back since the drawing was opened or
  // saved (changes to an entity's properties are not counted).
  bool Modified() const { return revision_ != savedRevision_; }

  const Drawing& drawing() const { return drawing_; }
  // What extents, picks, selections and pictures know of the blocks, kept until the blocks
  // change.
  BlockGeometry& Geometry() const;
  std::size_t Count() const { return drawing_.modelSpace.size(); }
  const Entity& At(std::size_t index) const;
  // nullptr when no entity of the drawing has that handle (any more).
  const Entity* Find(std::uint64_t handle) const;
  Entity* Find(std::uint64_t handle);
  // Raises the CAD's error for a handle that names nothing.
  const Entity& Get(std::uint64_t handle) const;
  Entity& Get(std::uint64_t handle);
  // Appends a new entity at the end of model space; returns its handle.
  std::uint64_t Add(Shape shape);
  void Erase(std::uint64_t handle);
  // Erases every entity named, in one pass over model space; handles that name nothing are
  // passed over.
  void EraseAll(const std::vector<std::uint64_t>& handles);
  // Puts an erased entity back, with its handle, at its former model-space position.
  void Unerase(Entity entity, std::size_t index);
  // Adds or replaces a block definition.
  void DefineBlock(Block block);

  // The extents of everything drawn, or a unit box for an empty drawing.
  ViewBox Extents() const;
  const ViewBox& View() const { return view_; }
  void ZoomWindow(const ViewBox& box);
  void ZoomExtents();
  void ZoomPrevious();
  // The view a window shows after it panned, zoomed or was resized: no step in the history.
  void ShowView(const ViewBox& box);
  std::size_t ZoomDepth() const { return zoomHistory_.size(); }

  // System variables, by name without regard to letter case.
  Variant GetVariable(const std::string& name) const;
  void SetVariable(const std::string& name, const Variant& value);

  // The command line: typed text accumulates until an ESC cancels it.
  void Type(std::string_view text);
  void CancelCommandLine();
  const std::string& CommandLine() const { return commandLine_; }
  const std::vector<std::string>& SentCommands() const { return sent_; }
  int Cancels() const { return cancels_; }
  // What interprets the typed text: commands, AutoLISP, and every line it showed. A document
  // made without one (to read or write a file) only keeps what was typed.
  void SetCommandLine(std::unique_ptr<CommandProcessor> commands) { commands_ = std::move(commands); }
  CommandProcessor& Commands() { return *commands_; }

  // What the last ERASE took out, for OOPS; nothing once another drawing is opened.
  std::vector<ErasedEntity>& LastErased() { return lastErased_; }

 private:
  void Reindex(std::size_t from);

  std::string name_;
  std::string fullName_;
  Drawing drawing_;
  std::unordered_map<std::uint64_t, std::size_t> position_;  // handle -> model-space index
  mutable std::unique_ptr<BlockGeometry> geometry_;          // made on first use
  ViewBox view_;
  std::vector<ViewBox> zoomHistory_;
  std::map<std::string, Variant> variables_;  // upper-case names
  std::string commandLine_;
  std::vector<std::string> sent_;
  int cancels_ = 0;
  std::uint64_t revision_ = 0;
  std::uint64_t savedRevision_ = 0;
  std::vector<ErasedEntity> lastErased_;
  std::unique_ptr<CommandProcessor> commands_;
};

}  // namespace zelm::simcad
