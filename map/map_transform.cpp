#include "map/map_transform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/table_alloc.h"

namespace tarvik {

namespace {

// 32-bit wrap-around arithmetic without signed overflow in C++.
inline int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Mul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Signed 32-bit division truncating toward zero; the one quotient that does not fit
// (INT32_MIN / -1) wraps to its low 32 bits. The divisor is never zero here.
inline int32_t Div32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<int64_t>(a) / b); }
inline int16_t Add16(int16_t a, int32_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)));
}
inline int16_t Sub16(int16_t a, int16_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) - static_cast<uint16_t>(b)));
}

// A double truncated toward zero into 32 bits; values beyond the range saturate, NaN gives 0.
int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

[[noreturn]] void AssertFailed(const char* expression, int line) {
  std::fflush(stdout);
  std::fprintf(stderr, "Assertion failed: %s, file map_transform, line %d\n", expression, line);
  std::fflush(stderr);
  std::abort();
}

#define TRANSFORM_ASSERT(e) ((e) ? (void)0 : AssertFailed(#e, __LINE__))

// One axis of the forward mapping.
inline int16_t MapAxis(int32_t v, int16_t dir, int32_t w1, int32_t wExtent, int16_t vExtent, int16_t v1, int16_t v2) {
  int32_t diff = dir == 1 ? Sub32(v, w1) : Sub32(w1, v);
  int32_t q = wExtent == 0 ? 0 : Div32(Mul32(diff, vExtent), wExtent);
  return Add16(dir == 1 ? v1 : v2, q);
}

// One axis of the inverse mapping.
inline int32_t UnmapAxis(int16_t s, int16_t dir, int16_t v1, int16_t vExtent, int32_t wExtent, int32_t w1, int32_t w2) {
  int32_t diff = dir == 1 ? Sub32(s, v1) : Sub32(v1, s);
  int32_t q = vExtent == 0 ? 0 : Div32(Mul32(diff, wExtent), vExtent);
  return Add32(q, dir == 1 ? w1 : w2);
}

}  // namespace

namespace {
// Puts a rectangle's corners in ascending order, whatever the order it was given in.
template <typename Rect>
Rect Normalised(Rect r) {
  if (r.x2 < r.x1) std::swap(r.x1, r.x2);
  if (r.y2 < r.y1) std::swap(r.y1, r.y2);
  return r;
}
}  // namespace

ScreenRect NormaliseScreenRect(ScreenRect r) { return Normalised(r); }

WorldRect NormaliseWorldRect(WorldRect r) { return Normalised(r); }

MapTransform* TransformCreate(ScreenRect viewport, WorldRect window, int16_t xDirection, int16_t yDirection) {
  auto* t = static_cast<MapTransform*>(TableAllocZeroed(1, sizeof(MapTransform)));
  if (t == nullptr) return nullptr;
  SetViewport(t, viewport);
  SetWindow(t, window);
  SetDirections(t, xDirection, yDirection);
  return t;
}

void TransformDestroy(MapTransform* t) { TableFree(t); }

ScreenRect SetViewport(MapTransform* t, ScreenRect rect) {
  ScreenRect previous = t->viewport;
  t->viewport = NormaliseScreenRect(rect);
  t->viewportWidth = Sub16(t->viewport.x2, t->viewport.x1);
  t->viewportHeight = Sub16(t->viewport.y2, t->viewport.y1);
  return previous;
}

WorldRect SetWindow(MapTransform* t, WorldRect rect) {
  WorldRect previous = t->window;
  t->window = NormaliseWorldRect(rect);
  t->windowWidth = Sub32(t->window.x2, t->window.x1);
  t->windowHeight = Sub32(t->window.y2, t->window.y1);
  return previous;
}

void SetDirections(MapTransform* t, int16_t xDirection, int16_t yDirection) {
  TRANSFORM_ASSERT(xDirection == 1 || xDirection == -1);
  TRANSFORM_ASSERT(yDirection == 1 || yDirection == -1);
  t->xDirection = xDirection;
  t->yDirection = yDirection;
}

ScreenRect GetViewport(const MapTransform* t) { return t->viewport; }
WorldRect GetWindow(const MapTransform* t) { return t->window; }

void ScaleWindow(MapTransform* t, int32_t factor) {
  t->windowWidth = Div32(Mul32(t->windowWidth, factor), 1000);
  t->windowHeight = Div32(Mul32(t->windowHeight, factor), 1000);
  t->window.x1 = Div32(Add32(Sub32(t->window.x2, t->windowWidth), t->window.x1), 2);
  t->window.x2 = Add32(t->window.x1, t->windowWidth);
  t->window.y1 = Div32(Add32(Sub32(t->window.y2, t->windowHeight), t->window.y1), 2);
  t->window.y2 = Add32(t->window.y1, t->windowHeight);
}

int16_t WorldToScreenX(const MapTransform* t, int32_t x) {
  return MapAxis(x, t->xDirection, t->window.x1, t->windowWidth, t->viewportWidth, t->viewport.x1, t->viewport.x2);
}

int16_t WorldToScreenY(const MapTransform* t, int32_t y) {
  return MapAxis(y, t->yDirection, t->window.y1, t->windowHeight, t->viewportHeight, t->viewport.y1, t->viewport.y2);
}

ScreenPoint WorldToScreen(const MapTransform* t, WorldPoint p) {
  ScreenPoint s;
  s.x = WorldToScreenX(t, p.x);
  s.y = WorldToScreenY(t, p.y);
  return s;
}

ScreenSegment WorldSegmentToScreen(const MapTransform* t, WorldSegment s) {
  ScreenSegment r;
  r.a = WorldToScreen(t, WorldPoint{s.x1, s.y1});
  r.b = WorldToScreen(t, WorldPoint{s.x2, s.y2});
  return r;
}

WorldPoint ScreenToWorld(const MapTransform* t, ScreenPoint p) {
  WorldPoint w;
  w.x = UnmapAxis(p.x, t->xDirection, t->viewport.x1, t->viewportWidth, t->windowWidth, t->window.x1, t->window.x2);
  w.y = UnmapAxis(p.y, t->yDirection, t->viewport.y1, t->viewportHeight, t->windowHeight, t->window.y1, t->window.y2);
  return w;
}

WorldRect FitWindowToAspect(ScreenRect viewport, WorldRect window, double pixelWidth, double pixelHeight) {
  int16_t dy = Sub16(viewport.y2, viewport.y1);
  int16_t dx = Sub16(viewport.x2, viewport.x1);
  // Absolute values in 16 bits, as the differences are.
  dy = dy < 0 ? static_cast<int16_t>(-static_cast<uint16_t>(dy)) : dy;
  dx = dx < 0 ? static_cast<int16_t>(-static_cast<uint16_t>(dx)) : dx;
  double H = dy / pixelWidth;
  double W = dx / pixelHeight;
  int32_t ww = Sub32(window.x2, window.x1);
  int32_t wh = Sub32(window.y2, window.y1);
  if (ww * H > wh * W) {
    int32_t t = TruncToInt32(ww / W * H);
    window.y1 = Div32(Add32(Sub32(window.y1, t), window.y2), 2);
    window.y2 = Add32(window.y1, t);
  } else {
    int32_t t = TruncToInt32(wh / H * W);
    window.x1 = Div32(Add32(Sub32(window.x2, t), window.x1), 2);
    window.x2 = Add32(window.x1, t);
  }
  return window;
}

int ClipOutcode(WorldRect rect, int32_t x, int32_t y) {
  int code = 0;
  if (x < rect.x1)
    code = CLIP_LEFT;
  else if (x > rect.x2)
    code = CLIP_RIGHT;
  if (y < rect.y1)
    code |= CLIP_BELOW;
  else if (y > rect.y2)
    code |= CLIP_ABOVE;
  return code;
}

bool ClipSegment(WorldRect rect, WorldSegment* s) {
  int c1 = ClipOutcode(rect, s->x1, s->y1);
  int c2 = ClipOutcode(rect, s->x2, s->y2);
  // A segment needs at most two cuts at each end. More can only happen when 32-bit products have
  // wrapped (coordinates far beyond the grid) or the rectangle is not normalised; such a segment is
  // dropped instead of cutting forever.
  for (int cuts = 0; cuts <= 4; ++cuts) {
    if (c1 == 0 && c2 == 0) return true;
    if ((c1 & c2) != 0) return false;
    int c = c1 != 0 ? c1 : c2;
    int32_t x, y;
    int32_t dx = Sub32(s->x2, s->x1);
    int32_t dy = Sub32(s->y2, s->y1);
    if (c & CLIP_LEFT) {
      x = rect.x1;
      y = Add32(s->y1, Div32(Mul32(dy, Sub32(rect.x1, s->x1)), dx));
    } else if (c & CLIP_RIGHT) {
      x = rect.x2;
      y = Add32(s->y1, Div32(Mul32(dy, Sub32(rect.x2, s->x1)), dx));
    } else if (c & CLIP_BELOW) {
      y = rect.y1;
      x = Add32(s->x1, Div32(Mul32(dx, Sub32(rect.y1, s->y1)), dy));
    } else {
      y = rect.y2;
      x = Add32(s->x1, Div32(Mul32(dx, Sub32(rect.y2, s->y1)), dy));
    }
    if (c == c1) {
      s->x1 = x;
      s->y1 = y;
      c1 = ClipOutcode(rect, x, y);
    } else {
      s->x2 = x;
      s->y2 = y;
      c2 = ClipOutcode(rect, x, y);
    }
  }
  return false;
}

}  // namespace tarvik
