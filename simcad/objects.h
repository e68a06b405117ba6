#pragma once
// The automation objects of the stand-in CAD below the application: documents, model space,
// utility, selection sets and entities. Each is a thin object over the session's data;
// entities are named by document and handle, so an object of an erased entity raises.

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "cadlink/member_table.h"
#include "simcad/document.h"
#include "simcad/selection.h"
#include "simcad/user_input.h"

namespace zelm::simcad {

class SelectionSetObject;

// A drawing with the selection sets the automation clients made for it.
struct OpenDocument {
  std::shared_ptr<SimDocument> doc = std::make_shared<SimDocument>();
  std::vector<std::shared_ptr<SelectionSetObject>> selectionSets;
  std::shared_ptr<SelectionSetObject> activeSelectionSet;
};

// What all objects of one application share.
struct Session {
  UserScript script;
  std::vector<std::string> prompts;
  std::vector<std::shared_ptr<OpenDocument>> documents;
  std::size_t active = 0;

  OpenDocument& Active() { return *documents.at(active); }
};

class EntityObject : public Dispatch {
 public:
  EntityObject(std::shared_ptr<SimDocument> doc, std::uint64_t handle);
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override;

  std::uint64_t handle() const { return handle_; }
  const std::shared_ptr<SimDocument>& document() const { return doc_; }

 private:
  static const MemberTable<EntityObject>& Table();
  Entity& Self() const;

  Variant EntityName(std::span<Variant>);
  Variant ObjectName(std::span<Variant>);
  Variant Handle(std::span<Variant>);
  Variant Layer(std::span<Variant>);
  void SetLayer(std::span<Variant>, const Variant&);
  Variant Color(std::span<Variant>);
  void SetColor(std::span<Variant>, const Variant&);
  Variant GetBoundingBox(std::span<Variant>);
  Variant Area(std::span<Variant>);
  Variant Update(std::span<Variant>);
  Variant Delete(std::span<Variant>);
  Variant Thickness(std::span<Variant>);
  void SetThickness(std::span<Variant>, const Variant&);
  Variant Normal(std::span<Variant>);
  Variant StartPoint(std::span<Variant>);
  Variant EndPoint(std::span<Variant>);
  Variant Center(std::span<Variant>);
  Variant Radius(std::span<Variant>);
  Variant StartAngle(std::span<Variant>);
  Variant EndAngle(std::span<Variant>);
  Variant MajorAxis(std::span<Variant>);
  Variant MajorRadius(std::span<Variant>);
  Variant RadiusRatio(std::span<Variant>);
  Variant StartParameter(std::span<Variant>);
  Variant EndParameter(std::span<Variant>);
  Variant Coordinates(std::span<Variant>);
  void SetCoordinates(std::span<Variant>, const Variant&);
  Variant Coordinate(std::span<Variant>);
  void SetCoordinate(std::span<Variant>, const Variant&);
  Variant Closed(std::span<Variant>);
  void SetClosed(std::span<Variant>, const Variant&);
  Variant GetBulge(std::span<Variant>);
  Variant SetBulge(std::span<Variant>);
  Variant Elevation(std::span<Variant>);
  void SetElevation(std::span<Variant>, const Variant&);
  Variant InsertionPoint(std::span<Variant>);
  Variant Name(std::span<Variant>);
  Variant TextString(std::span<Variant>);

  std::shared_ptr<SimDocument> doc_;
  std::uint64_t handle_;
};

class SelectionSetObject : public Dispatch {
 public:
  SelectionSetObject(std::shared_ptr<Session> session, std::shared_ptr<OpenDocument> owner,
                     std::string name);
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override;

  const std::string& name() const { return name_; }
  const std::vector<std::uint64_t>& items() const { return items_; }

 private:
  static const MemberTable<SelectionSetObject>& Table();
  void AddHandles(const std::vector<std::uint64_t>& handles);

  Variant Name(std::span<Variant>);
  Variant Count(std::span<Variant>);
  Variant Item(std::span<Variant>);
  Variant Clear(std::span<Variant>);
  Variant Erase(std::span<Variant>);
  Variant Delete(std::span<Variant>);
  Variant AddItems(std::span<Variant>);
  Variant Select(std::span<Variant>);
  Variant SelectByPolygon(std::span<Variant>);
  Variant SelectOnScreen(std::span<Variant>);

  // The session holds the set, so the set must not hold the session.
  std::weak_ptr<Session> session_;
  std::weak_ptr<OpenDocument> owner_;
  std::shared_ptr<SimDocument> doc_;
  std::string name_;
  std::vector<std::uint64_t> items_;            // in the order they were added
  std::unordered_set<std::uint64_t> members_;   // the same handles, for look-ups
};

// Objects for the document level and below, made on demand.
Variant MakeDocumentObject(const std::shared_ptr<Session>& session,
                           const std::shared_ptr<OpenDocument>& document);
Variant MakeDocumentsObject(const std::shared_ptr<Session>& session);
Variant MakeEntityObject(const std::shared_ptr<SimDocument>& doc, std::uint64_t handle);

// Reads a point value (an array of two or three doubles) as the object model passes it.
Vec3 PointOf(const Variant& value);

}  // namespace zelm::simcad
