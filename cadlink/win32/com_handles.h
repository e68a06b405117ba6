#pragma once
// Owning handles for the COM resources the bridge juggles: an interface reference and a
// VARIANT, each released exactly once even when a conversion throws halfway.

#include <windows.h>
#include <oleauto.h>

#include <utility>

namespace zelm {

// Holds one reference to a COM interface.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller already owns.
  explicit ComRef(T* adopted) : p_(adopted) {}
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComRef() {
    if (p_) p_->Release();
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: drops the current reference and returns the slot to fill.
  T** put() {
    if (p_) p_->Release();
    p_ = nullptr;
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  // Hands the reference over to the caller.
  T* release() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

// Holds a VARIANT and clears it (freeing strings, arrays and references) when done.
class ComVariant {
 public:
  ComVariant() { VariantInit(&v_); }
  ComVariant(const ComVariant&) = delete;
  ComVariant& operator=(const ComVariant&) = delete;
  ComVariant(ComVariant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
  ComVariant& operator=(ComVariant&& other) noexcept {
    std::swap(v_, other.v_);
    return *this;
  }
  ~ComVariant() { VariantClear(&v_); }

  VARIANT& get() { return v_; }
  const VARIANT& get() const { return v_; }
  // Hands the contents over to the caller, leaving this one empty.
  VARIANT release() {
    VARIANT out = v_;
    VariantInit(&v_);
    return out;
  }

 private:
  VARIANT v_;
};

}  // namespace zelm
