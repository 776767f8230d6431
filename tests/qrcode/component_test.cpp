// TQRCode's properties, their write rules and couplings, its events and its lifecycle.

#include "qrcode/tqrcode.h"

#include <QMetaProperty>

#include <gtest/gtest.h>

namespace {

// Counts paints and records the events of a component.
struct EventLog {
    // One entry per fired event, named after the handler, with " watch" appended when its flag is
    // true.
    std::vector<std::string> events;
    // Counts only PaintSymbol events, so a test can tell writes that paint from writes that only
    // store.
    int paints = 0;

    explicit EventLog(TQRCode& code) {
        // Builds one handler per event name; the name is a string literal, so the captured pointer
        // stays valid.
        auto record = [this](const char* name) {
            return [this, name](TQRCode*, bool watch) {
                events.push_back(std::string(name) + (watch ? " watch" : ""));
            };
        };
        code.OnChangeCode = record("ChangeCode");
        // Written by hand rather than through record so that it can also bump the paint count.
        code.OnPaintSymbol = [this](TQRCode*, bool watch) {
            ++paints;
            events.push_back(std::string("PaintSymbol") + (watch ? " watch" : ""));
        };
        code.OnPaintedSymbol = record("PaintedSymbol");
        code.OnChangedCode = record("ChangedCode");
    }
};

// The defaults a fresh instance must report before anything is written.
TEST(Component, NewInstance) {
    TQRCode code;
    EXPECT_TRUE(code.Code().isEmpty());
    EXPECT_TRUE(code.BinaryOperation());
    EXPECT_TRUE(code.Binary());
    EXPECT_EQ(code.Len(), 0);
    EXPECT_EQ(code.Mode(), TQRCode::qrSingle);
    EXPECT_EQ(code.Count(), 1);
    EXPECT_EQ(code.Column(), 16);
    EXPECT_EQ(code.Numbering(), TQRCode::nbrIfVoid);
    EXPECT_EQ(code.Version(), 1);
    EXPECT_EQ(code.Emode(), -1);
    EXPECT_EQ(code.EmodeR(), -1);
    EXPECT_EQ(code.Eclevel(), 0);
    EXPECT_EQ(code.Masktype(), -1);
    EXPECT_EQ(code.MasktypeR(), -1);
    EXPECT_EQ(code.Pxmag(), 1);
    EXPECT_EQ(code.Angle(), 0);
    EXPECT_TRUE(code.Match());
    EXPECT_FALSE(code.Transparent());
    EXPECT_EQ(code.SymbolColor(), QColor(Qt::black));
    EXPECT_EQ(code.BackColor(), QColor(Qt::white));
    EXPECT_EQ(code.SymbolPicture(), TQRCode::picBMP);
    EXPECT_TRUE(code.SymbolEnabled());
    EXPECT_FALSE(code.SymbolDisped());
    EXPECT_FALSE(code.ClipWatch());
    EXPECT_EQ(code.Parity(), 0);
    // No picture exists until the first paint, even though the symbol settings already have
    // values.
    EXPECT_TRUE(code.Picture().isNull()); // nothing is painted at construction
}

// Every property can be set and read by name, as a form or a script would.
TEST(Component, PropertiesByName) {
    TQRCode code;
    EXPECT_TRUE(code.setProperty("Version", 3));
    EXPECT_TRUE(code.setProperty("Pxmag", 2));
    EXPECT_TRUE(code.setProperty("Code", QByteArray("by name")));
    // Version 3 is 29 modules wide; adding the 8 modules of quiet zone gives 37, and Pxmag 2
    // doubles it to 74.
    EXPECT_EQ(code.property("SymbolWidth").toInt(), (29 + 8) * 2);
    // Len is the byte length of "by name": 7.
    EXPECT_EQ(code.property("Len").toInt(), 7);
    EXPECT_EQ(code.property("Picture").value<QImage>().size(), QSize(74, 74));
    EXPECT_EQ(code.property("PBM").toStringList().first(), "P1");
    EXPECT_TRUE(code.setProperty("Mode", TQRCode::qrConnect));
    // A connected series needs at least two symbols, so switching Mode raises Count from 1 to 2.
    EXPECT_EQ(code.property("Count").toInt(), 2);
    const char* names[] = {"Code",
                           "BinaryOperation",
                           "Mode",
                           "Count",
                           "Column",
                           "Numbering",
                           "CommentUp",
                           "CommentDown",
                           "CommentUpLoc",
                           "CommentDownLoc",
                           "Usejis",
                           "SymbolLeft",
                           "SymbolTop",
                           "SymbolSpaceUp",
                           "SymbolSpaceDown",
                           "SymbolSpaceLeft",
                           "SymbolSpaceRight",
                           "Version",
                           "Emode",
                           "Eclevel",
                           "Masktype",
                           "Pxmag",
                           "Angle",
                           "Reverse",
                           "Match",
                           "ComFont",
                           "Transparent",
                           "SymbolColor",
                           "BackColor",
                           "SymbolPicture",
                           "SymbolEnabled",
                           "SymbolDebug",
                           "ClearOption",
                           "ClipWatch",
                           "Len",
                           "Binary",
                           "Parity",
                           "EmodeR",
                           "MasktypeR",
                           "SymbolDisped",
                           "SymbolWidth",
                           "SymbolHeight",
                           "SymbolWidthS",
                           "SymbolHeightS",
                           "SymbolWidthA",
                           "SymbolHeightA",
                           "QuietZone",
                           "Capacity",
                           "PBM",
                           "Picture"};
    // indexOfProperty returns -1 for a name the meta-object does not declare.
    for (const char* name : names)
        EXPECT_GE(code.metaObject()->indexOfProperty(name), 0) << name;
}

TEST(Component, OutOfRangeWritesAreIgnored) {
    TQRCode code;
    code.setCode("x");
    EventLog log(code);
    // Each write is outside its accepted range: for example Version must stay within 1 to 40,
    // Pxmag must not exceed 10, and Count must stay within 1 to 1024.
    code.setVersion(0);
    code.setVersion(41);
    code.setPxmag(0);
    code.setPxmag(11);
    code.setPxmag(20);
    code.setAngle(45);
    code.setEclevel(4);
    code.setEclevel(-1);
    code.setEmode(4);
    code.setEmode(-2);
    code.setMasktype(8);
    code.setCount(0);
    code.setCount(1025);
    code.setColumn(0);
    code.setMode(static_cast<TQRCode::TQRMode>(3));
    code.setNumbering(static_cast<TQRCode::TNumbering>(4));
    // A rejected write neither stores nor repaints.
    EXPECT_EQ(log.paints, 0);
    EXPECT_EQ(code.Version(), 1);
    EXPECT_EQ(code.Pxmag(), 1);
    EXPECT_EQ(code.Angle(), 0);
    EXPECT_EQ(code.Eclevel(), 0);
    EXPECT_EQ(code.Emode(), -1);
    EXPECT_EQ(code.Masktype(), -1);
    EXPECT_EQ(code.Count(), 1);
    EXPECT_EQ(code.Column(), 16);
    EXPECT_EQ(code.Mode(), TQRCode::qrSingle);
    EXPECT_EQ(code.Numbering(), TQRCode::nbrIfVoid);
}

// Which writes paint, and which only store.
TEST(Component, WritesThatPaint) {
    TQRCode code;
    EventLog log(code);
    // These four writes change nothing visible: Numbering matters only with more than one symbol
    // and a comment location only with a comment.
    code.setUsejis(true);
    code.setSymbolDebug(false);
    code.setNumbering(TQRCode::nbrHead);     // Count is 1
    code.setCommentUpLoc(TQRCode::locRight); // no comment
    EXPECT_EQ(log.paints, 0);
    code.setCommentUp("up");
    code.setCommentUpLoc(TQRCode::locCenter);
    code.setVersion(2);
    code.setBinaryOperation(false);
    code.setSymbolLeft(-3);
    code.setBackColor(Qt::yellow);
    // Six paints, one for each of the writes from CommentUp to BackColor, even though Code is
    // still empty.
    EXPECT_EQ(log.paints, 6);
}

TEST(Component, Couplings) {
    TQRCode code;
    code.setSymbolPicture(TQRCode::picEMF);
    EXPECT_EQ(code.SymbolPicture(), TQRCode::picEMF);
    // Transparent and Match exclude each other: turning on Transparent clears Match and forces
    // picBMP.
    code.setTransparent(true);
    EXPECT_FALSE(code.Match());
    EXPECT_EQ(code.SymbolPicture(), TQRCode::picBMP);
    EventLog log(code);
    // Without Match only picBMP is allowed, so the write is refused and does not paint.
    code.setSymbolPicture(TQRCode::picEMF); // without Match: picBMP, and no paint
    EXPECT_EQ(code.SymbolPicture(), TQRCode::picBMP);
    EXPECT_EQ(log.paints, 0);
    code.setMatch(true);
    EXPECT_FALSE(code.Transparent());
    code.setSymbolPicture(TQRCode::picWMF);
    // Clearing Match again forces the picture back to picBMP.
    code.setMatch(false);
    EXPECT_EQ(code.SymbolPicture(), TQRCode::picBMP);

    struct Case {
        int count;
        TQRCode::TQRMode mode;
        int countAfter;
    };
    // Connect mode allows 2 to 16 symbols, so 1 rises to 2 and 30 falls to 16; Single mode always
    // has 1; Plus mode, like Connect, needs at least 2.
    const Case cases[] = {
        {1, TQRCode::qrConnect, 2},
        {30, TQRCode::qrConnect, 16},
        {7, TQRCode::qrSingle, 1},
        {1, TQRCode::qrPlus, 2},
    };
    for (const Case& c : cases) {
        TQRCode series;
        series.setCode("a text long enough for thirty symbols");
        series.setCount(c.count);
        series.setMode(c.mode);
        EXPECT_EQ(series.Count(), c.countAfter);
    }
}

// Painting makes as many symbols as the data allows and picks the mode for them.
TEST(Component, PaintAdjustsCountAndMode) {
    TQRCode code;
    code.setCode("abc");
    code.setCount(5);
    // Each symbol needs at least one data byte, so the three bytes of "abc" allow 3 symbols, not
    // 5.
    EXPECT_EQ(code.Count(), 3);
    // More than one symbol makes the series connected.
    EXPECT_EQ(code.Mode(), TQRCode::qrConnect);
    // The series parity is the XOR of every data byte.
    EXPECT_EQ(code.Parity(), 'a' ^ 'b' ^ 'c');
    EXPECT_EQ(code.EmodeR(), 2); // one byte segment per symbol
    // A version 1-L symbol holds 17 bytes, and there are 3 of them.
    EXPECT_EQ(code.Capacity(), 17 * 3);
}

TEST(Component, EventsOfOneCodeWrite) {
    TQRCode code;
    EventLog log(code);
    code.setCode("events");
    // ChangeCode fires before the store and ChangedCode after the paint, with the paint pair
    // between them.
    EXPECT_EQ(log.events, (std::vector<std::string>{"ChangeCode", "PaintSymbol", "PaintedSymbol",
                                                    "ChangedCode"}));
}

// With painting off a Code write converts but fires nothing; switching it on paints once.
TEST(Component, SymbolEnabledPaintsOnce) {
    TQRCode code;
    EventLog log(code);
    code.setSymbolEnabled(false);
    code.setCode("~FF~");
    code.setVersion(5);
    code.setPxmag(2);
    EXPECT_TRUE(log.events.empty());
    // The escape "~FF~" is still converted to one byte while painting is off.
    EXPECT_EQ(code.Len(), 1);
    EXPECT_TRUE(code.Binary());
    EXPECT_TRUE(code.Picture().isNull());
    // Writing the value it already has fires nothing.
    code.setSymbolEnabled(false);
    code.setSymbolEnabled(true);
    EXPECT_EQ(log.events, (std::vector<std::string>{"PaintSymbol", "PaintedSymbol"}));
    // Version 5 is 37 modules; with 8 for the quiet zone that is 45, times Pxmag 2 = 90.
    EXPECT_EQ(code.Picture().width(), (37 + 8) * 2);
}

// A text that does not fit raises nothing and keeps the last picture, unless ClearOption.
TEST(Component, TextThatDoesNotFit) {
    TQRCode code;
    code.setCode("fits");
    const QImage last = code.Picture();
    EventLog log(code);
    // 18 bytes exceed the 17 that version 1-L holds.
    code.setCode(QByteArray(18, 'x'));
    EXPECT_FALSE(code.SymbolDisped());
    EXPECT_EQ(code.Picture(), last);
    // ChangeCode, PaintSymbol, PaintedSymbol and ChangedCode still all fire.
    EXPECT_EQ(log.events.size(), 4U); // the paint still reports its end
    EXPECT_EQ(code.PBM().size(), 3);  // the header alone

    code.setClearOption(true);
    // ClearOption acts on the failure that has already happened, not just on later ones.
    EXPECT_TRUE(code.Picture().isNull()); // cleared at once: the last paint failed
    code.setCode("fits");
    EXPECT_FALSE(code.Picture().isNull());
    code.setCode(QByteArray(18, 'x'));
    EXPECT_TRUE(code.Picture().isNull());
}

// Debug mode runs the encoder, so SymbolDisped and the chosen mask are set, but draws no modules.
TEST(Component, SymbolDebugEncodesWithoutDrawing) {
    TQRCode code;
    code.setSymbolDebug(true);
    code.setVersion(3);
    code.setCode("debug");
    EXPECT_TRUE(code.SymbolDisped());
    // The width stays 105 instead of the 37 pixels a version 3 symbol would take at Pxmag 1.
    EXPECT_EQ(code.Width(), 105); // not resized
    EXPECT_EQ(code.MasktypeR() >= 0, true);
    const QImage picture = code.Picture();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(picture.pixel(x, y), qRgb(255, 255, 255));
    }
}

// An exception from a handler leaves the property write that fired it.
TEST(Component, HandlerExceptionsLeaveTheWrite) {
    TQRCode code;
    code.OnChangeCode = [](TQRCode*, bool) { throw std::runtime_error("refused"); };
    // The throw happens before the store, so Code stays empty.
    EXPECT_THROW(code.setCode("never stored"), std::runtime_error);
    EXPECT_TRUE(code.Code().isEmpty());
    code.OnChangeCode = nullptr;
    code.OnPaintedSymbol = [](TQRCode*, bool) { throw std::runtime_error("late"); };
    // PaintedSymbol fires after the store and the paint, so both remain when its handler throws.
    EXPECT_THROW(code.setCode("stored"), std::runtime_error);
    EXPECT_EQ(code.Code(), "stored");
    EXPECT_TRUE(code.SymbolDisped());
}

TEST(Component, ClearSymbols) {
    TQRCode code;
    code.setCode("clear");
    code.ClearSymbols();
    EXPECT_FALSE(code.SymbolDisped());
    EXPECT_TRUE(code.Picture().isNull());
    code.RepaintSymbols();
    EXPECT_TRUE(code.SymbolDisped());
    // A repaint uses the stored Code; version 1 is 21 modules plus 8 for the quiet zone, 29 pixels
    // at Pxmag 1.
    EXPECT_EQ(code.Picture().size(), QSize(29, 29));
}

} // namespace

// Offsets and spaces that push the series out of the picture draw what fits and nothing else.
TEST(Component, GeometryOutsideThePicture) {
    struct Case {
        int left;
        int top;
        int space;
    };
    // The cases push the series far left, up and left, or pull the spaces negative past the
    // symbol's size.
    const Case cases[] = {{-100, 0, 0}, {-10, -10, 0}, {0, 0, -40}, {5, 5, -20}};
    for (const Case& c : cases) {
        TQRCode code;
        // Painting is held off until all geometry and the text are set, so the first paint sees
        // the whole layout.
        code.setSymbolEnabled(false);
        code.setSymbolLeft(c.left);
        code.setSymbolTop(c.top);
        code.setSymbolSpaceLeft(c.space);
        code.setSymbolSpaceUp(c.space);
        code.setCommentUp("up");
        code.setCode("outside");
        code.setSymbolEnabled(true);
        EXPECT_TRUE(code.SymbolDisped());
        // A second paint, rotated, without Match and reversed, must also fit whatever part remains
        // inside the picture.
        code.setAngle(90);
        code.setMatch(false);
        code.setReverse(true);
        EXPECT_TRUE(code.SymbolDisped());
    }
}
