/*
 * Keeps one drawing's model-space entities in a vector, with position_ mapping each handle to its
 * index; every add, erase or unerase bumps revision_ and rebuilds that map from the first slot
 * that moved. Block geometry is built lazily and dropped whenever the blocks change or a file
 * replaces the drawing. Zooms push the old view onto a history that ZoomPrevious pops. Variables
 * live under upper-case names and are converted to their stored type when set, while typed text
 * goes to the command processor one character at a time, with ESC cancelling.
 */
#include "simcad/document.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "cadlink/member_table.h"
#include "simcad/dxf/dxf.h"
#include "simcad/dxf/utf8_path.h"
#include "simcad/shapes/extents.h"

namespace zelm::simcad {
namespace {

// Only ASCII letters change, so any other byte of a variable name must match exactly.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The variables the commands read or set, with the values a new drawing has.
std::map<std::string, Variant> DefaultVariables() {
  // The type of each value decides what SetVariable accepts: CLAYER any text, LASTPOINT a point of
  // two or three numbers, the rest 16-bit integers.
  return {
      {"CMDECHO", Variant(std::int16_t{1})},
      {"PICKBOX", Variant(std::int16_t{3})},
      {"OSMODE", Variant(std::int16_t{0})},
      {"HPBOUND", Variant(std::int16_t{1})},
      {"PICKFIRST", Variant(std::int16_t{1})},
      {"FILEDIA", Variant(std::int16_t{1})},
      {"CLAYER", Variant("0")},
      {"LASTPOINT", AutomationPoint()},
  };
}

}  // namespace

SimDocument::SimDocument(std::string name) : name_(std::move(name)), fullName_(name_), variables_(DefaultVariables()) {
  // Layer 0 in colour 7 is the layer that new entities get while CLAYER stays "0".
  drawing_.layers.push_back(Layer{"0", 7});
}

SimDocument::~SimDocument() = default;

void SimDocument::Open(const std::filesystem::path& path) {
  Drawing loaded;
  try {
    // The file is read into a local, so a failed read or a refused nesting depth leaves the
    // current drawing, names and view as they were.
    loaded = ReadDxfFile(path);
  } catch (const std::exception& e) {
    throw AutomationError(hresult::kFail, e.what());
  }
  // This geometry only measures nesting and is then discarded; geometry_ is rebuilt from drawing_
  // on first use.
  BlockGeometry nesting(loaded);
  if (nesting.NestingDepth() > kMaxBlockNesting) {
    throw AutomationError(hresult::kFail, "blocks nested more than " + std::to_string(kMaxBlockNesting) +
                                              " levels deep (" + std::to_string(nesting.NestingDepth()) + " levels)");
  }
  drawing_ = std::move(loaded);
  // This must come before Extents() below, or the view would be measured with the old drawing's
  // blocks.
  geometry_.reset();
  name_ = Utf8Of(path.filename());
  fullName_ = Utf8Of(path);
  zoomHistory_.clear();
  lastErased_.clear();
  Reindex(0);
  view_ = Extents();
  // Raising revision_ and copying it keeps Modified() false, while the revision still moves past
  // every earlier value.
  savedRevision_ = ++revision_;
}

void SimDocument::SaveAs(const std::filesystem::path& path) {
  try {
    WriteDxfFile(drawing_, path);
  } catch (const std::exception& e) {
    throw AutomationError(hresult::kFail, e.what());
  }
  name_ = Utf8Of(path.filename());
  fullName_ = Utf8Of(path);
  savedRevision_ = revision_;
}

const Entity& SimDocument::At(std::size_t index) const {
  if (index >= drawing_.modelSpace.size())
    throw AutomationError(hresult::kInvalidArg, "Invalid index " + std::to_string(index));
  return drawing_.modelSpace[index];
}

const Entity* SimDocument::Find(std::uint64_t handle) const {
  const auto it = position_.find(handle);
  // The index is valid only because every change to modelSpace ends in Reindex or, in Add, records
  // the new slot.
  return it == position_.end() ? nullptr : &drawing_.modelSpace[it->second];
}

// The const_cast only removes the const that std::as_const added, since *this is non-const here.
Entity* SimDocument::Find(std::uint64_t handle) { return const_cast<Entity*>(std::as_const(*this).Find(handle)); }

const Entity& SimDocument::Get(std::uint64_t handle) const {
  const Entity* e = Find(handle);
  if (!e) throw AutomationError(hresult::kInvalidArg, "Invalid object handle " + HandleText(handle));
  return *e;
}

Entity& SimDocument::Get(std::uint64_t handle) { return const_cast<Entity&>(std::as_const(*this).Get(handle)); }

std::uint64_t SimDocument::Add(Shape shape) {
  Entity e;
  e.handle = drawing_.NewHandle();
  e.dxfType = DxfTypeOf(shape);
  // CLAYER is always present: the defaults include it and SetVariable only replaces existing
  // values.
  e.layer = variables_.at("CLAYER").ToString();
  e.shape = std::move(shape);
  ++revision_;
  // The size before push_back is the new entity's index; nothing else shifts, so no reindex is
  // needed.
  position_[e.handle] = drawing_.modelSpace.size();
  drawing_.modelSpace.push_back(std::move(e));
  return drawing_.modelSpace.back().handle;
}

void SimDocument::Erase(std::uint64_t handle) {
  const auto it = position_.find(handle);
  if (it == position_.end()) throw AutomationError(hresult::kFail, "Object was erased");
  const std::size_t index = it->second;
  ++revision_;
  position_.erase(it);
  drawing_.modelSpace.erase(drawing_.modelSpace.begin() + static_cast<std::ptrdiff_t>(index));
  // Later entities each slide down one slot, so only the entries from index on are rewritten; for
  // [A,B,C] with B erased, C is remapped to 1.
  Reindex(index);
}

void SimDocument::EraseAll(const std::vector<std::uint64_t>& handles) {
  const std::unordered_set<std::uint64_t> doomed(handles.begin(), handles.end());
  // Duplicate and unknown handles collapse in the set; the revision rises only if at least one
  // entity went.
  if (std::erase_if(drawing_.modelSpace, [&](const Entity& e) { return doomed.contains(e.handle); }) > 0) ++revision_;
  Reindex(0);
}

void SimDocument::Unerase(Entity entity, std::size_t index) {
  // A handle still in use is refused, which keeps handles unique.
  if (position_.count(entity.handle)) throw AutomationError(hresult::kFail, "Object is in the drawing");
  // A position past the end appends: index 5 with 3 entities becomes 3.
  index = std::min(index, drawing_.modelSpace.size());
  ++revision_;
  drawing_.modelSpace.insert(drawing_.modelSpace.begin() + static_cast<std::ptrdiff_t>(index), std::move(entity));
  Reindex(index);
}

void SimDocument::DefineBlock(Block block) {
  // The name is copied first because block is moved from on the next line.
  std::string name = block.name;
  drawing_.blocks[name] = std::move(block);
  ++revision_;
  // The cached geometry is dropped so that the next Geometry() call sees the new definition.
  geometry_.reset();
}

BlockGeometry& SimDocument::Geometry() const {
  if (!geometry_) geometry_ = std::make_unique<BlockGeometry>(drawing_);
  return *geometry_;
}

void SimDocument::Reindex(std::size_t from) {
  // A rebuild from 0 clears the entries of erased handles; a partial rebuild relies on the caller
  // having removed them already.
  if (from == 0) position_.clear();
  for (std::size_t i = from; i < drawing_.modelSpace.size(); ++i) position_[drawing_.modelSpace[i].handle] = i;
}

ViewBox SimDocument::Extents() const {
  const std::optional<Box3> box = DrawingExtents(Geometry());
  // An empty drawing gives the default ViewBox, the unit box (0,0)-(1,1).
  if (!box) return ViewBox{};
  return ViewBox{box->min.x, box->min.y, box->max.x, box->max.y};
}

void SimDocument::ZoomWindow(const ViewBox& box) {
  // The old view is pushed even when the new one is equal, so each ZoomWindow is exactly one
  // ZoomPrevious step.
  zoomHistory_.push_back(view_);
  // Corners are put in order, so a window given as (5,5,1,2) becomes (1,2,5,5).
  view_ = ViewBox{std::min(box.minX, box.maxX), std::min(box.minY, box.maxY), std::max(box.minX, box.maxX),
                  std::max(box.minY, box.maxY)};
}

void SimDocument::ZoomExtents() { ZoomWindow(Extents()); }

void SimDocument::ShowView(const ViewBox& box) { view_ = box; }

void SimDocument::ZoomPrevious() {
  if (zoomHistory_.empty()) return;  // nothing to go back to: the view stays
  view_ = zoomHistory_.back();
  zoomHistory_.pop_back();
}

Variant SimDocument::GetVariable(const std::string& name) const {
  const std::string key = UpperAscii(name);
  // These three are derived rather than stored, and SetVariable refuses them as unknown; a view
  // (0,0,4,2) gives VIEWCTR (2,1,0) and VIEWSIZE 2.
  if (key == "DWGNAME") return name_;
  if (key == "VIEWCTR") return AutomationPoint((view_.minX + view_.maxX) / 2, (view_.minY + view_.maxY) / 2, 0.0);
  if (key == "VIEWSIZE") return view_.maxY - view_.minY;
  const auto it = variables_.find(key);
  if (it == variables_.end()) throw AutomationError(hresult::kInvalidArg, "Unknown system variable " + name);
  return it->second;
}

void SimDocument::SetVariable(const std::string& name, const Variant& value) {
  const auto it = variables_.find(UpperAscii(name));
  if (it == variables_.end()) throw AutomationError(hresult::kInvalidArg, "Unknown system variable " + name);
  if (it->second.type() == VarType::String) {
    it->second = value.ToString();
  } else if (it->second.IsArray()) {
    std::vector<double> point = value.ToDoubles();
    // Two coordinates get z = 0: (3 4) is stored as (3,4,0).
    if (point.size() < 2 || point.size() > 3) throw AutomationError(hresult::kInvalidArg, name + " takes a point");
    point.resize(3, 0.0);
    it->second = Variant::DoubleArray(std::move(point));
  } else {
    const std::int32_t v = value.ToInt();
    // The range of a 16-bit integer, the stored type of every numeric variable here.
    if (v < -32768 || v > 32767) throw AutomationError(hresult::kInvalidArg, "Value out of range for " + name);
    it->second = Variant(static_cast<std::int16_t>(v));
  }
}

void SimDocument::Type(std::string_view text) {
  // The whole text, ESC characters included, is recorded before it is processed.
  sent_.emplace_back(text);
  for (char c : text) {
    // ESC is not passed on as a character; it clears the line and cancels instead.
    if (c == '\x1b') {
      CancelCommandLine();
    } else {
      commandLine_ += c;
      if (commands_) commands_->Type(std::string_view(&c, 1));
    }
  }
  // This is called once per Type call, after the last character, even for empty text.
  if (commands_) commands_->TextEnded();
}

void SimDocument::CancelCommandLine() {
  commandLine_.clear();
  ++cancels_;
  if (commands_) commands_->Cancel();
}

}  // namespace zelm::simcad
