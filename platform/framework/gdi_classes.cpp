// Framework side (framework.h), over the Win32 API alone, for both systems.
// The framework's GDI wrappers: CGdiObject and its kinds, CDC, CPaintDC, CClientDC.
#include <cstring>
#include <map>
#include <memory>

#include "framework.h"

namespace {

// Permanent wrappers are the program's own objects; temporary ones are made by FromHandle for
// handles that no wrapper holds. The system tells nobody when an object is deleted, so a
// temporary wrapper is forgotten by the next FromHandle that finds its object gone (or its
// handle reused for an object of another kind); it never deletes the object it wraps. The maps
// are never destroyed, since wrappers may still end while the program's static objects do.
std::map<HGDIOBJ, CGdiObject*>& PermanentObjects() {
  static auto* map = new std::map<HGDIOBJ, CGdiObject*>();
  return *map;
}
struct TemporaryObject {
  std::unique_ptr<CGdiObject> wrapper;
  DWORD type;  // GetObjectType when it was made
};
std::map<HGDIOBJ, TemporaryObject>& TemporaryObjects() {
  static auto* map = new std::map<HGDIOBJ, TemporaryObject>();
  return *map;
}
std::map<HDC, CDC*>& PermanentDcs() {
  static auto* map = new std::map<HDC, CDC*>();
  return *map;
}
std::map<HDC, std::unique_ptr<CDC>>& TemporaryDcs() {
  static auto* map = new std::map<HDC, std::unique_ptr<CDC>>();
  return *map;
}

std::unique_ptr<CGdiObject> MakeWrapper(DWORD type) {
  switch (type) {
    case OBJ_BITMAP: return std::make_unique<CBitmap>();
    case OBJ_FONT: return std::make_unique<CFont>();
    case OBJ_BRUSH: return std::make_unique<CBrush>();
    case OBJ_PEN: return std::make_unique<CPen>();
    default: return nullptr;
  }
}

bool IsDcType(DWORD type) { return type == OBJ_DC || type == OBJ_MEMDC; }

void ForgetStaleTemporaries() {
  for (auto it = TemporaryObjects().begin(); it != TemporaryObjects().end();) {
    if (GetObjectType(it->first) != it->second.type) {
      it->second.wrapper->m_hObject = nullptr;  // gone: the wrapper must not delete it
      it = TemporaryObjects().erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = TemporaryDcs().begin(); it != TemporaryDcs().end();) {
    if (!IsDcType(GetObjectType(it->first))) {
      it->second->m_hDC = nullptr;
      it = TemporaryDcs().erase(it);
    } else {
      ++it;
    }
  }
}

// A temporary wrapper never deletes what it wraps (CGdiObject's destructor deletes m_hObject).
void ForgetTemporary(HGDIOBJ object) {
  auto found = TemporaryObjects().find(object);
  if (found == TemporaryObjects().end()) return;
  found->second.wrapper->m_hObject = nullptr;
  TemporaryObjects().erase(found);
}

}  // namespace

// --- CGdiObject -------------------------------------------------------------------------------

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) {
  if (!object) return nullptr;
  auto permanent = PermanentObjects().find(object);
  if (permanent != PermanentObjects().end()) return permanent->second;
  ForgetStaleTemporaries();
  auto temporary = TemporaryObjects().find(object);
  if (temporary != TemporaryObjects().end()) return temporary->second.wrapper.get();
  const DWORD type = GetObjectType(object);
  std::unique_ptr<CGdiObject> wrapper = MakeWrapper(type);
  if (!wrapper) return nullptr;
  wrapper->m_hObject = object;
  CGdiObject* result = wrapper.get();
  TemporaryObjects()[object] = TemporaryObject{std::move(wrapper), type};
  return result;
}

namespace {

// Gives a newly made object to its wrapper; one that the wrapper cannot take (it holds one
// already) is deleted rather than lost.
BOOL TakeNew(CGdiObject& wrapper, HGDIOBJ made) {
  if (wrapper.Attach(made)) return TRUE;
  if (made) DeleteObject(made);
  return FALSE;
}

}  // namespace

BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object || m_hObject) return FALSE;  // a wrapper holds one object
  ForgetTemporary(object);  // the program's wrapper holds it now
  m_hObject = object;
  PermanentObjects()[object] = this;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  if (object) {
    auto found = PermanentObjects().find(object);
    if (found != PermanentObjects().end() && found->second == this) PermanentObjects().erase(found);
  }
  m_hObject = nullptr;
  return object;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, LPVOID buffer) const {
  return ::GetObjectA(m_hObject, size, buffer);
}

BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) {
  return static_cast<CBitmap*>(CGdiObject::FromHandle(bitmap));
}

BOOL CBitmap::LoadBitmap(UINT id) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_BITMAP);
  return TakeNew(*this, ::LoadBitmapA(module, MAKEINTRESOURCE(id)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return TakeNew(*this, ::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

CFont* CFont::FromHandle(HFONT font) { return static_cast<CFont*>(CGdiObject::FromHandle(font)); }

BOOL CFont::CreateFontIndirect(const LOGFONT* font) {
  return TakeNew(*this, ::CreateFontIndirectA(font));
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR faceName, CDC*) {
  LOGFONT font{};
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfWeight = FW_NORMAL;
  // 96 pixels per inch, 72 points per inch, pointSize in tenths of a point.
  font.lfHeight = -(96 * pointSize / 720);
  if (faceName) std::strncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&font);
}

CBrush* CBrush::FromHandle(HBRUSH brush) {
  return static_cast<CBrush*>(CGdiObject::FromHandle(brush));
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) { return TakeNew(*this, ::CreateSolidBrush(colour)); }

CPen* CPen::FromHandle(HPEN pen) { return static_cast<CPen*>(CGdiObject::FromHandle(pen)); }

// --- CDC --------------------------------------------------------------------------------------

CDC::~CDC() {
  if (m_hDC) ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  auto permanent = PermanentDcs().find(dc);
  if (permanent != PermanentDcs().end()) return permanent->second;
  ForgetStaleTemporaries();
  auto temporary = TemporaryDcs().find(dc);
  if (temporary != TemporaryDcs().end()) return temporary->second.get();
  if (!IsDcType(GetObjectType(dc))) return nullptr;
  auto wrapper = std::make_unique<CDC>();
  wrapper->m_hDC = dc;
  CDC* result = wrapper.get();
  TemporaryDcs()[dc] = std::move(wrapper);
  return result;
}

BOOL CDC::Attach(HDC dc) {
  if (!dc || m_hDC) return FALSE;  // a wrapper holds one device context
  auto temporary = TemporaryDcs().find(dc);
  if (temporary != TemporaryDcs().end()) {  // the program's wrapper holds it now
    temporary->second->m_hDC = nullptr;
    TemporaryDcs().erase(temporary);
  }
  m_hDC = dc;
  PermanentDcs()[dc] = this;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  if (dc) {
    auto found = PermanentDcs().find(dc);
    if (found != PermanentDcs().end() && found->second == this) PermanentDcs().erase(found);
  }
  m_hDC = nullptr;
  return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  HDC made = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
  if (Attach(made)) return TRUE;
  if (made) ::DeleteDC(made);  // this wrapper holds a device context already
  return FALSE;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
  if (!object) return nullptr;
  return CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bitmap)));
}
CFont* CDC::SelectObject(CFont* font) {
  return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font)));
}
CBrush* CDC::SelectObject(CBrush* brush) {
  return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush)));
}
CPen* CDC::SelectObject(CPen* pen) {
  return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen)));
}

CGdiObject* CDC::SelectStockObject(int index) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
  if (brush) ::FillRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject));
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF colour) {
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FillRect(m_hDC, rect, brush);
  ::DeleteObject(brush);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                 DWORD rop) {
  return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, sourceX,
                  sourceY, rop);
}

int CDC::DrawText(LPCTSTR text, int length, LPRECT rect, UINT format) {
  return ::DrawTextA(m_hDC, text, length, rect, format);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int length) {
  return ::TextOutA(m_hDC, x, y, text, length);
}

UINT CDC::SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }

CPoint CDC::SetViewportOrg(int x, int y) {
  POINT previous{0, 0};
  ::SetViewportOrgEx(m_hDC, x, y, &previous);
  return CPoint(previous.x, previous.y);
}

CPoint CDC::GetViewportOrg() const {
  POINT origin{0, 0};
  ::GetViewportOrgEx(m_hDC, &origin);
  return CPoint(origin.x, origin.y);
}

int CDC::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
COLORREF CDC::SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
COLORREF CDC::SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

CPaintDC::CPaintDC(CWnd* window) : m_ps{}, m_hWnd(window->m_hWnd) {
  Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
  Detach();
  ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr) {
  Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }
