#pragma once
// One open drawing of the stand-in CAD: its entities in model-space order with a look-up by
// handle, its view with the zoom history, its system variables and its command line.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cadlink/variant.h"
#include "simcad/drawing.h"
#include "simcad/shapes/block_geometry.h"

namespace zelm::simcad {

class CommandInterpreter;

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
  // What interprets the typed text: commands, AutoLISP, and every line it showed.
  CommandInterpreter& Commands() { return *commands_; }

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
  std::unique_ptr<CommandInterpreter> commands_;
};

}  // namespace zelm::simcad
