// The label control, the splash and the dialog on a real X display (an Xvfb of the test's
// own), with the pixels read back from the screen. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/SplashWnd.h"
#include "ui/DlgLaunchAnyway.h"
#include "ui/tests/test_support.h"

namespace {

// A negative height asks for characters 11 pixels high, without the internal leading a positive
// value would include. The caller owns the font and must delete it.
HFONT DialogFont() {
  LOGFONT font{};
  font.lfHeight = -11;
  font.lfWeight = FW_NORMAL;
  std::strcpy(font.lfFaceName, "MS Shell Dlg");
  return CreateFontIndirectA(&font);
}

class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::Display().Running()) GTEST_SKIP() << test::Display().Problem();
    font = DialogFont();
  }
  void TearDown() override {
    if (font) DeleteObject(font);
  }

  HFONT font = nullptr;  // the dialog's font, for the labels under test
};

// A borderless top-level window that hosts the labels under test.
class HostWnd : public CWnd {
 public:
  // A popup without a border has a client area as large as its window, so a label at (10, 10) sits
  // exactly ten pixels from the host's corner on the screen.
  explicit HostWnd(const CRect& rect) {
    CreateEx(0, AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW)), "host",
             WS_POPUP | WS_VISIBLE, rect.left, rect.top, rect.Width(), rect.Height(), nullptr,
             nullptr);
  }
};

// A static control of the host, subclassed by the label as a dialog's data exchange does.
void AttachLabel(HostWnd& host, LabelCtrl& label, const char* text, DWORD style, const CRect& rect,
                 HFONT font) {
  // Used just to create the control. It must let go of the window before the label takes it over,
  // and before its own destructor would destroy it.
  CStatic maker;
  ASSERT_TRUE(maker.Create(text, style | WS_CHILD | WS_VISIBLE, rect, &host, 1004));
  HWND control = maker.UnsubclassWindow();
  ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The font was sent first, so the label takes over a control that already has one. A failed
  // ASSERT leaves this helper and not the calling test.
  ASSERT_TRUE(label.SubclassWindow(control));
}

struct Pixels {
  int width = 0, height = 0;
  std::vector<COLORREF> values;
  // Row by row without a range check; y counts from the first row read. With a width of 200, At(1,
  // 5) is element 1001.
  COLORREF At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// The window's pixels, all rows or rows [top, bottom); each pixel is one read of the screen.
Pixels ReadBack(CWnd& window, int top = 0, int bottom = -1) {
  CRect client;
  window.GetClientRect(&client);
  Pixels pixels;
  pixels.width = client.Width();
  // A negative bottom means the whole client height. For rows [3, 9) the result is 6 rows high,
  // and its row 0 is row 3 of the window.
  if (bottom < 0) bottom = client.Height();
  pixels.height = bottom - top;
  CClientDC dc(&window);
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < pixels.width; ++x) pixels.values.push_back(dc.GetPixel(x, y));
  }
  return pixels;
}

// Repaints and waits until the pixel at (x, y) of the window shows the colour.
bool ShowsAt(CWnd& window, int x, int y, COLORREF colour) {
  // Repaints on each try, so a window that was not ready at first gets another chance. Gives false
  // if the colour has not appeared by the time limit, and tests wrap it in an assertion for that
  // reason.
  return test::PumpUntil(
      [&] {
        window.RedrawWindow();
        CClientDC dc(&window);
        return dc.GetPixel(x, y) == colour;
      },
      20000);
}

// Dark in all three components. Pale edge pixels of smoothed text do not count, and neither does
// saturated red, which the emboss test depends on.
bool IsInk(COLORREF c) { return GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128; }

// Whether any pixel of the window's rows [top, bottom) passes the test.
template <class Test>
bool AnyPixel(CWnd& window, int top, int bottom, Test test) {
  // Reads the rows completely before testing. The cost grows with the area, so the blink tests
  // pass a few rows: 200 columns by 6 rows are 1200 reads.
  const Pixels pixels = ReadBack(window, top, bottom);
  return std::any_of(pixels.values.begin(), pixels.values.end(), test);
}

// The rows that hold ink, as runs of rows (top, bottom exclusive), and each run's ink columns.
struct InkBand {
  int top, bottom, left, right;
};
// Joins neighbouring rows with ink into one band; a single blank row ends it. Ink in rows 4 and 5
// with row 6 blank gives top 4 and bottom 6.
std::vector<InkBand> InkBands(const Pixels& pixels) {
  std::vector<InkBand> bands;
  bool inBand = false;
  for (int y = 0; y < pixels.height; ++y) {
    // Start values no pixel can produce: right stays -1 when the row has no ink, and left starts
    // beyond the last column so that the first ink pixel replaces it.
    int left = pixels.width, right = -1;
    for (int x = 0; x < pixels.width; ++x) {
      if (IsInk(pixels.At(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
      }
    }
    if (right < 0) {
      inBand = false;
      continue;
    }
    if (!inBand) bands.push_back({y, y + 1, left, right});
    // There is a band here in any case: either one was just added or the previous row belonged to
    // it. The row then widens the band to the outermost ink seen so far.
    InkBand& band = bands.back();
    band.bottom = y + 1;
    band.left = std::min(band.left, left);
    band.right = std::max(band.right, right);
    inBand = true;
  }
  return bands;
}

// The colour of band i of a gradient by the documented rule: components in fixed point with
// 8 fraction bits, each step truncated toward zero.
COLORREF GradientBand(COLORREF from, COLORREF to, int bands, int i) {
  // The step is truncated before it is multiplied, so the last band does not quite reach the end
  // colour. From 255 to 0 in 100 bands the step is -652, and band 99 is (65280 - 64548) / 256 = 2.
  auto component = [&](int a, int b) { return (a * 256 + i * ((b - a) * 256 / bands)) / 256; };
  return RGB(component(GetRValue(from), GetRValue(to)), component(GetGValue(from), GetGValue(to)),
             component(GetBValue(from), GetBValue(to)));
}

TEST_F(OnScreen, GradientBandsHaveTheirWidthsAndColoursAndTheLastEndsAtTheRightEdge) {
  struct Case {
    int width;
    int bands;
    int bandWidth;
    int lastBandWidth;
  };
  // With 250 columns and 100 bands a band is 2 wide; the last starts at 198 and takes the
  // remaining 52. With 60 columns each band is one column.
  for (const Case& c : {Case{60, 60, 1, 1}, Case{250, 100, 2, 52}}) {
    SCOPED_TRACE(c.width);
    HostWnd host(CRect(100, 100, 100 + c.width + 20, 140));
    LabelCtrl label;
    AttachLabel(host, label, "", SS_LEFT, CRect(10, 10, 10 + c.width, 30), font);
    label.SetBackground(0xFFFFFF, 0x000000, true);
    const COLORREF lastColour = GradientBand(0xFFFFFF, 0, c.bands, c.bands - 1);
    // Waits on the rightmost column, which must show the last band and not the pure end colour.
    ASSERT_TRUE(ShowsAt(label, c.width - 1, 5, lastColour));
    const Pixels pixels = ReadBack(label);
    for (int x = 0; x < c.width; ++x) {
      // The clamp gives the leftover columns to the last band: column 249 would otherwise be band
      // 124.
      const int band = std::min(x / c.bandWidth, c.bands - 1);
      ASSERT_EQ(GradientBand(0xFFFFFF, 0, c.bands, band), pixels.At(x, 5)) << "column " << x;
    }
    EXPECT_EQ(0xFFFFFFu, pixels.At(0, 5));
    // Read in another row than the loop above, so the last band is also seen to keep its colour
    // further down.
    for (int x = c.width - c.lastBandWidth; x < c.width; ++x) {
      EXPECT_EQ(lastColour, pixels.At(x, 10));
    }
    // The column before the last band must be lighter, or the last band would have begun too
    // early: at width 250 it is 5 against 2.
    EXPECT_LT(GetRValue(lastColour), GetRValue(pixels.At(c.width - c.lastBandWidth - 1, 5)));
    label.DestroyWindow();
    host.DestroyWindow();
  }
}

TEST_F(OnScreen, QuestionLabelDrawsEachLineCentredFromTheTopWithoutWrapping) {
  HostWnd host(CRect(50, 50, 470, 250));
  LabelCtrl question, single;
  const int width = 200, height = 70;
  // Both labels have the same styles and size, so any difference in vertical placement comes from
  // the captions: one has a line break, the other has none.
  AttachLabel(host, question, "", SS_CENTER | SS_CENTERIMAGE, CRect(10, 10, 10 + width, 10 + height),
              font);
  AttachLabel(host, single, "", SS_CENTER | SS_CENTERIMAGE,
              CRect(10, 100, 10 + width, 100 + height), font);
  question.SetBackground(0xFFFFFF, 0, false).SetBold(true);
  single.SetBackground(0xFFFFFF, 0, false).SetBold(true);
  question.SetCaption("Short\r\nA line much too long to fit into two hundred pixels");
  single.SetCaption("Launch anyway?");
  ASSERT_TRUE(ShowsAt(question, 1, 1, 0xFFFFFF));
  ASSERT_TRUE(ShowsAt(single, 1, 1, 0xFFFFFF));

  const std::vector<InkBand> lines = InkBands(ReadBack(question));
  ASSERT_EQ(2u, lines.size()) << "two lines, neither wrapped";
  EXPECT_LT(lines[0].top, 6) << "drawn from the top edge, not centred vertically";
  // The middle of the ink, not of the text's box, so a few pixels of tolerance are needed for the
  // space around the letters.
  EXPECT_NEAR(width / 2.0, (lines[0].left + lines[0].right) / 2.0, 3.0);
  // A centred line wider than the label overhangs on both sides, so its ink must touch both edges.
  EXPECT_LE(lines[1].left, 3) << "the long line is cut at the edges, not wrapped";
  EXPECT_GE(lines[1].right, width - 3);

  const std::vector<InkBand> one = InkBands(ReadBack(single));
  ASSERT_EQ(1u, one.size());
  // A caption of one line is centred vertically as well, at 35 of 70 rows.
  EXPECT_NEAR(height / 2.0, (one[0].top + one[0].bottom) / 2.0, 3.0);
  EXPECT_NEAR(width / 2.0, (one[0].left + one[0].right) / 2.0, 3.0);
}

TEST_F(OnScreen, BlinkingTextVanishesIntoItsBackgroundAndReturns) {
  HostWnd host(CRect(300, 300, 520, 360));
  LabelCtrl label;
  AttachLabel(host, label, "BLINK BLINK", SS_CENTER, CRect(10, 10, 210, 40), font);
  label.SetBackground(0xFFFFFF, 0, false).SetForeground(0x000000).SetBold(true).BlinkText(true);
  ASSERT_TRUE(ShowsAt(label, 1, 1, 0xFFFFFF));
  // Rows through the text (drawn from the top): a sample must take much less than a phase.
  auto inkShown = [&] { return AnyPixel(label, 3, 9, IsInk); };
  // Each change of phase within about a second: hidden, shown, hidden again.
  const bool first = inkShown();
  // Sampling may begin in either phase, so each wait is for a change relative to the first sample.
  // Three changes show that the blinking repeats.
  ASSERT_TRUE(test::PumpUntil([&] { return inkShown() != first; }, 3000));
  ASSERT_TRUE(test::PumpUntil([&] { return inkShown() == first; }, 3000));
  ASSERT_TRUE(test::PumpUntil([&] { return inkShown() != first; }, 3000));
}

TEST_F(OnScreen, BlinkingTextWithoutACustomBrushTurnsBlackInItsHiddenPhase) {
  HostWnd host(CRect(300, 400, 520, 460));
  LabelCtrl label;
  AttachLabel(host, label, "BLINK BLINK", SS_CENTER, CRect(10, 10, 210, 40), font);
  // A gradient after a solid colour leaves no custom brush: the hidden text is black, not
  // the background colour.
  label.SetBackground(0xFFFFFF, 0, false).SetBackground(0xFFFFFF, 0xFFFFFF, true);
  // Red differs from the white background and from black, so the two phases can be told apart.
  label.SetForeground(RGB(255, 0, 0)).SetBold(true).BlinkText(true);
  ASSERT_TRUE(ShowsAt(label, 1, 1, 0xFFFFFF));
  auto shows = [&](auto isColour) {
    // The returned function outlives this call, so it copies the predicate; the label is taken by
    // reference and lives as long as the test.
    return [&label, isColour] { return AnyPixel(label, 3, 9, isColour); };
  };
  auto red = [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; };
  auto black = [](COLORREF c) { return GetRValue(c) < 60 && GetGValue(c) < 60 && GetBValue(c) < 60; };
  EXPECT_TRUE(test::PumpUntil(shows(red), 3000));
  EXPECT_TRUE(test::PumpUntil(shows(black), 3000));
  EXPECT_TRUE(test::PumpUntil(shows(red), 3000));
}

TEST_F(OnScreen, BlinkingBackgroundAlternatesWithTheInvertedLookAndStopsInTheNormalOne) {
  HostWnd host(CRect(600, 600, 820, 660));
  LabelCtrl label;
  AttachLabel(host, label, "BACKGROUND", SS_CENTER, CRect(10, 10, 210, 40), font);
  label.SetBackground(0xFFFFFF, 0, false).SetForeground(0x000000).BlinkBackground(true);
  // Hidden phase: the background in the text colour; shown phase: its own colour.
  EXPECT_TRUE(ShowsAt(label, 1, 1, 0x000000));
  EXPECT_TRUE(ShowsAt(label, 1, 1, 0xFFFFFF));
  EXPECT_TRUE(ShowsAt(label, 1, 1, 0x000000));
  // Stopped right after the inverted look was seen, so white afterwards means the normal look was
  // restored and not merely left in place.
  label.BlinkBackground(false);
  label.Redraw();
  EXPECT_TRUE(ShowsAt(label, 1, 1, 0xFFFFFF));
  // Here the wait is meant to run out: any other colour at this pixel within the time means the
  // background still changes.
  EXPECT_FALSE(test::PumpUntil([&] {
    label.Redraw();
    CClientDC dc(&label);
    return dc.GetPixel(1, 1) != 0xFFFFFF;
  }, 1500)) << "no more blinking once stopped";
}

TEST_F(OnScreen, RotatedDrawingRunsTheTextUpFromTheCentre) {
  HostWnd host(CRect(600, 100, 700, 330));
  LabelCtrl label;
  AttachLabel(host, label, "ROTATED TEXT", SS_LEFT, CRect(10, 10, 70, 210), font);
  label.SetBackground(0xFFFFFF, 0, false).SetAngle(90, true);
  ASSERT_TRUE(ShowsAt(label, 1, 1, 0xFFFFFF));
  // The text runs upwards, so the gaps between letters become blank rows. The letters' bands are
  // merged below into one box around the whole text.
  const std::vector<InkBand> letters = InkBands(ReadBack(label));  // one band a letter
  ASSERT_FALSE(letters.empty());
  InkBand ink = letters[0];
  for (const InkBand& letter : letters) {
    ink = {std::min(ink.top, letter.top), std::max(ink.bottom, letter.bottom),
           std::min(ink.left, letter.left), std::max(ink.right, letter.right)};
  }
  // The label is 60 x 200, with its centre at (30, 100). Upright text would be wider than high, so
  // the ratio tells the directions apart.
  EXPECT_GT(ink.bottom - ink.top, 3 * (ink.right - ink.left));
  EXPECT_LE(ink.bottom, 100 + 2) << "it ends at the centre";
  EXPECT_NEAR(30, ink.right, 4) << "its baseline is the centre's column";
}

TEST_F(OnScreen, EmbossDrawsTheTextAgainShiftedInTheEmbossColour) {
  HostWnd host(CRect(600, 400, 820, 460));
  LabelCtrl plain, embossed;
  AttachLabel(host, plain, "EMBOSS", SS_LEFT, CRect(10, 10, 110, 40), font);
  AttachLabel(host, embossed, "EMBOSS", SS_LEFT, CRect(110, 10, 210, 40), font);
  for (LabelCtrl* label : {&plain, &embossed}) {
    // Both labels get the emboss colour, and the effect is switched on for one. The plain label
    // thereby shows that the colour alone draws nothing.
    label->SetBackground(0xFFFFFF, 0, false).SetBold(true).SetEmbossColour(RGB(255, 0, 0));
  }
  embossed.SetEmboss(true, true);
  ASSERT_TRUE(ShowsAt(plain, 99, 1, 0xFFFFFF));
  ASSERT_TRUE(ShowsAt(embossed, 99, 1, 0xFFFFFF));
  auto redPixels = [](const Pixels& pixels) {
    return std::count_if(pixels.values.begin(), pixels.values.end(), [](COLORREF c) {
      return GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80;
    });
  };
  const Pixels shifted = ReadBack(embossed);
  EXPECT_EQ(0, redPixels(ReadBack(plain)));
  EXPECT_GT(redPixels(shifted), 20);
  // Red does not count as ink, so a band here can come only from the text in its own dark colour.
  const std::vector<InkBand> ink = InkBands(shifted);
  ASSERT_FALSE(ink.empty()) << "the first drawing shows beside the shifted one";
}

// The splash bitmap's size and two of its pixels, read from the resource itself.
struct Picture {
  int width = 0, height = 0;
  COLORREF topLeft = 0, bottomRight = 0;
};
// Reads the resource's bytes directly, so the expected values do not pass through the drawing code
// under test. If loading fails the size stays 0, which the caller asserts against.
Picture ReadPicture(HMODULE module) {
  Picture picture;
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(5000), RT_BITMAP);
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
  if (!data) return picture;
  BITMAPINFOHEADER header;
  std::memcpy(&header, data, sizeof header);
  picture.width = header.biWidth;
  picture.height = header.biHeight;
  // Rows of three-byte pixels are padded to a multiple of four: a width of 5 gives 15 bytes,
  // rounded up to 16. The pixels are taken to follow the header directly, without a colour table.
  const int stride = (header.biWidth * 3 + 3) & ~3;
  const BYTE* bits = data + header.biSize;
  auto pixel = [&](int x, int y) {  // rows are stored bottom-up
    const BYTE* p = bits + static_cast<size_t>(header.biHeight - 1 - y) * stride + x * 3;
    // Each pixel is stored as blue, green, red.
    return RGB(p[2], p[1], p[0]);
  };
  picture.topLeft = pixel(0, 0);
  picture.bottomRight = pixel(picture.width - 1, picture.height - 1);
  return picture;
}

TEST_F(OnScreen, SplashIsExactlyTheBitmapCentredOnTheScreen) {
  HMODULE library = LoadLibraryA(ZRT_DIST_DIR "/ZRTLauncherRes.dll");
  ASSERT_NE(nullptr, library);
  const Picture picture = ReadPicture(library);
  ASSERT_GT(picture.width, 0);
  {
    SplashWnd splash(5000, nullptr, "Zerith");
    ASSERT_NE(nullptr, splash.GetSafeHwnd());
    CRect rect;
    splash.GetWindowRect(&rect);
    EXPECT_EQ(picture.width, rect.Width());
    EXPECT_EQ(picture.height, rect.Height());
    EXPECT_EQ((1024 - picture.width) / 2, rect.left);
    EXPECT_EQ((768 - picture.height) / 2, rect.top);
    ASSERT_TRUE(ShowsAt(splash, 0, 0, picture.topLeft));
    // A device context for no window covers the screen, so these reads use screen coordinates and
    // check what is visible at the splash's place. The right and bottom edges are exclusive, hence
    // the - 1.
    CClientDC screen(nullptr);
    EXPECT_EQ(picture.topLeft, screen.GetPixel(rect.left, rect.top));
    EXPECT_EQ(picture.bottomRight, screen.GetPixel(rect.right - 1, rect.bottom - 1));
  }
  SplashWnd missing(4999, nullptr, "Zerith");
  EXPECT_EQ(nullptr, missing.GetSafeHwnd()) << "no bitmap, no window";
  FreeLibrary(library);
}

// The dialog shown on the screen: its size, and the white question label in its place.
class ShownDialog : public test::DialogOnScreen {
 public:
  CRect window;
  bool labelWhite = false;

 protected:
  void Shown() override {
    GetWindowRect(&window);
    labelWhite = ShowsAt(m_questionLabel, 2, 2, 0xFFFFFF);
    EndDialog(IDOK);
  }
};

TEST_F(OnScreen, DialogIs550x350CentredWithItsWhiteQuestionLabel) {
  ShownDialog dialog;
  dialog.m_errorText = "Problem 1\r\nProblem 2\r\n";
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_EQ(550, dialog.window.Width());
  EXPECT_EQ(350, dialog.window.Height());
  EXPECT_EQ((1024 - 550) / 2, dialog.window.left);
  EXPECT_EQ((768 - 350) / 2, dialog.window.top);
  EXPECT_TRUE(dialog.labelWhite);
}

}  // namespace

int main(int argc, char** argv) { return test::RunOnDisplay(argc, argv, "label-display"); }
