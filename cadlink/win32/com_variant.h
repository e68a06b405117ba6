#pragma once
// Conversion between the layer's Variant and the COM VARIANT, and between UTF-8 and the
// UTF-16 of BSTRs.
//
// Objects keep their identity across the bridge: a VARIANT holding one of this process's
// DispatchAdapters converts back to the very object the adapter wraps, and a ComDispatch
// converts back to the IDispatch it wraps. Any other IDispatch becomes a new ComDispatch,
// any other object a new DispatchAdapter.

#include <windows.h>
#include <oleauto.h>

#include <memory>
#include <string>
#include <string_view>

#include "cadlink/variant.h"
#include "cadlink/win32/com_handles.h"

namespace zelm {

class MemberIdCache;

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// A new BSTR the caller frees; raises E_OUTOFMEMORY rather than returning null.
BSTR NewBstr(std::string_view text);
std::string Utf8FromBstr(BSTR text);  // a null BSTR is the empty string

// The VARIANT for a value: VT_EMPTY, VT_NULL, VT_ERROR (Missing), VT_BOOL, VT_I2, VT_I4,
// VT_I8, VT_R8, VT_CY, VT_BSTR, VT_DISPATCH, or a one-dimensional SAFEARRAY of VT_R8, VT_I2
// or VT_VARIANT keeping the lower bound. Raises AutomationError when a value does not fit.
ComVariant ToComVariant(const Variant& value);

// The value of a VARIANT, looking through VT_BYREF. Other numeric kinds become the nearest
// kind (VT_UI1, VT_I1 -> Int16; VT_UI2, VT_INT -> Int32; VT_UI4, VT_UINT, VT_UI8 -> Int32 or
// Int64; VT_R4, VT_DATE (the day number), VT_DECIMAL -> Double); arrays of other element
// types become arrays of variants. Raises a type mismatch for what has no counterpart.
// New objects in it share `ids` (see ComDispatch), a cache of their own when none is given.
Variant FromComVariant(const VARIANT& value, const std::shared_ptr<MemberIdCache>& ids = nullptr);

// An IDispatch as the layer sees it (null is Empty).
Variant FromDispatch(IDispatch* object, const std::shared_ptr<MemberIdCache>& ids = nullptr);
// The IDispatch for an object of the layer, with a reference the caller owns.
IDispatch* ToDispatch(const DispatchPtr& object);

}  // namespace zelm
