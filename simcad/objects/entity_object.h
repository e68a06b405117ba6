/*
 * Declares the automation object for one entity. It holds a shared pointer to the drawing and the
 * entity's handle, and resolves the entity anew on each member call. Clients reach its members
 * only through Invoke and the member table, and MakeEntityObject wraps new instances in a dispatch
 * value.
 */
#pragma once
// An entity as the automation clients see it: named by its drawing and handle, so that the
// object of an erased entity raises.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "cadlink/member_table.h"
#include "simcad/document.h"

namespace zelm::simcad {

class EntityObject : public Dispatch {
 public:
  EntityObject(std::shared_ptr<SimDocument> doc, std::uint64_t handle);
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override;
  const InterfaceMembers* Members() const override { return &Table().Members(); }

  // Read by selection sets to check that an object belongs to their drawing and to store its
  // handle.
  std::uint64_t handle() const { return handle_; }
  const std::shared_ptr<SimDocument>& document() const { return doc_; }

 private:
  static const MemberTable<EntityObject>& Table();
  // Resolves handle_ in doc_ and raises a failure once the entity is erased; every member goes
  // through it.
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
  // A method, not a property setter: it takes the index and the bulge as two arguments.
  Variant SetBulge(std::span<Variant>);
  Variant Elevation(std::span<Variant>);
  void SetElevation(std::span<Variant>, const Variant&);
  Variant InsertionPoint(std::span<Variant>);
  Variant Name(std::span<Variant>);
  Variant TextString(std::span<Variant>);

  // Shared ownership keeps the drawing alive while a client holds any of its entity objects.
  std::shared_ptr<SimDocument> doc_;
  // Set once by the constructor and never reassigned, even after the entity is erased.
  std::uint64_t handle_;
};

Variant MakeEntityObject(const std::shared_ptr<SimDocument>& doc, std::uint64_t handle);

}  // namespace zelm::simcad
