// SPDX-License-Identifier: MIT
// The window and the message window as a window manager shows them, on a desktop at the display
// scale it runs at (see run_on_desktop.sh): what the window manager offers on a message window,
// and whether every text is drawn at the size its font's metrics lay it out for.
#include "DBGrid.h"
#include "DBMemo.h"
#include "MessageDialog.h"
#include "ModalDialogWatch.h"
#include "PrefixTableFixture.h"
#include "ShownWindow.h"
#include "WindowProperties.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(MessageType)

namespace {

// The height in device pixels of the dark pixels in image, or 0 where there are none.
int inkHeight(const QImage &image)
{
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 96) {
                top = std::min(top, y);
                bottom = y;
                break;
            }
        }
    }
    return bottom < 0 ? 0 : bottom - top + 1;
}

// text in font as a widget with that device pixel ratio paints it, black on white.
QImage painted(const QFont &font, const QString &text, qreal ratio)
{
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 2 * metrics.height(), 3 * metrics.height());
    QImage image((size * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(metrics.height(), 2 * metrics.height()), text);
    painter.end();
    return image;
}

// How high text in font is drawn at a device pixel ratio of ratio: at the size laid out, the ink
// of the same text drawn unscaled, times ratio.
qreal expectedInk(const QFont &font, const QString &text, qreal ratio)
{
    return ratio * inkHeight(painted(font, text, 1.0));
}

// Glyphs drawn from a strike of another size than the one laid out differ by a quarter and more;
// rounding at a pixel size moves the ink by a pixel or two.
bool inkMatches(int ink, qreal expected)
{
    return std::abs(ink - expected) <= std::max(2.0, 0.12 * expected);
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT
private slots:
    void messageWindowAsksForTitleAndCloseOnly_data();
    void messageWindowAsksForTitleAndCloseOnly();
    void everyTextIsDrawnAtItsSize();
};

void TestDesktop::messageWindowAsksForTitleAndCloseOnly_data()
{
    QTest::addColumn<MessageType>("type");
    QTest::newRow("Error") << MessageType::Error;
    QTest::newRow("Warning") << MessageType::Warning;
    QTest::newRow("Confirm") << MessageType::Confirmation;
}

void TestDesktop::messageWindowAsksForTitleAndCloseOnly()
{
    QFETCH(MessageType, type);
    QStringList actions;
    MotifHints asked;
    std::pair<QSize, QSize> limits;
    QSize size;
    int textInk = -1;
    qreal textExpected = 0;
    // Bounded in time: a message window that never comes up or stays open fails the test instead
    // of hanging it in the modal loop. The checks below wait up to 5 s each.
    const ModalDialogWatch watch(
        [&](QDialog *dialog) {
            const auto close = qScopeGuard([dialog] { dialog->reject(); });
            // Modal from the moment it is shown, laid out and mapped a little later.
            QVERIFY2(QTest::qWaitForWindowExposed(dialog), "the message window was not shown on the screen");
            // The window manager sets the actions once it manages the window.
            (void)QTest::qWaitFor([&] { return !atomNames(dialog->winId(), "_NET_WM_ALLOWED_ACTIONS").isEmpty(); },
                                  5000);
            actions = atomNames(dialog->winId(), "_NET_WM_ALLOWED_ACTIONS");
            asked = motifHints(dialog->winId());
            limits = sizeLimits(dialog->winId());
            size = dialog->size() * dialog->devicePixelRatioF();
            if (auto *text = dialog->findChild<QLabel *>(u"text"_s)) {
                textInk = inkHeight(text->grab().toImage());
                textExpected = expectedInk(text->font(), text->text(), text->devicePixelRatioF());
            }
        },
        std::chrono::seconds(5), std::chrono::seconds(30));
    showMessage(type, u"Префикс не найден"_s, {MessageButton::Ok, MessageButton::Cancel});
    QVERIFY2(watch.appeared(), "the message window did not come up");

    // What the window asks for: a title and a close box, neither minimise nor maximise, one size.
    QVERIFY(asked.set);
    constexpr unsigned long All = 1, Minimise = 8, Maximise = 16, Close = 32;
    constexpr unsigned long Title = 8, MinimiseBox = 32, MaximiseBox = 64;
    QVERIFY2(!(asked.functions & (All | Minimise | Maximise)) && (asked.functions & Close),
             qPrintable(QString::number(asked.functions, 16)));
    QVERIFY2(!(asked.decorations & (All | MinimiseBox | MaximiseBox)) && (asked.decorations & Title),
             qPrintable(QString::number(asked.decorations, 16)));
    QCOMPARE(limits.first, limits.second);
    // Device pixels: a fractional scale rounds either way.
    QVERIFY2(std::abs(limits.first.width() - size.width()) <= 1 && std::abs(limits.first.height() - size.height()) <= 1,
             qPrintable(u"fixed at %1×%2, shown at %3×%4"_s.arg(limits.first.width())
                            .arg(limits.first.height())
                            .arg(size.width())
                            .arg(size.height())));
    // What the window manager allows. (Openbox 3.6 leaves minimise to every window whatever its
    // hints say, so that action is not checked.)
    QVERIFY2(actions.contains(u"_NET_WM_ACTION_CLOSE"_s), qPrintable(actions.join(u' ')));
    QVERIFY2(actions.contains(u"_NET_WM_ACTION_MOVE"_s), qPrintable(actions.join(u' ')));
    for (const QString &absent :
         {u"_NET_WM_ACTION_MAXIMIZE_HORZ"_s, u"_NET_WM_ACTION_MAXIMIZE_VERT"_s, u"_NET_WM_ACTION_RESIZE"_s})
        QVERIFY2(!actions.contains(absent), qPrintable(actions.join(u' ')));
    QVERIFY2(inkMatches(textInk, textExpected),
             qPrintable(u"message text: ink %1 px high, expected %2 px"_s.arg(textInk).arg(textExpected)));
}

void TestDesktop::everyTextIsDrawnAtItsSize()
{
    PrefixTableFixture table;
    ShownWindow form(table.folder);
    QVERIFY(form.showOnScreen());
    form.Edit1->setText(u"DL1ABC"_s);
    const qreal ratio = form.devicePixelRatioF();
    if (qFuzzyCompare(ratio, 1.0))
        QSKIP("nothing is scaled at a device pixel ratio of 1");

    struct Text
    {
        QString where;
        QFont font;
        QString text;
    };
    const QList<Text> texts = {
        {u"Label1"_s, form.Label1->font(), form.Label1->text()},
        {u"Edit1"_s, form.Edit1->font(), form.Edit1->text()},
        {u"Edit2"_s, form.Edit2->font(), form.Edit2->text()},
        {u"Button1"_s, form.Button1->font(), form.Button1->text()},
        {u"Button2"_s, form.Button2->font(), form.Button2->text()},
        {u"Button3"_s, form.Button3->font(), form.Button3->text()},
        {u"Button4"_s, form.Button4->font(), form.Button4->text()},
        {u"DBGrid1 titles"_s, form.DBGrid1->titleFont(), u"Prefix Country Continent"_s},
        {u"DBGrid1 cells"_s, form.DBGrid1->font(), u"European Russia"_s},
        {u"DBMemo1"_s, form.DBMemo1->font(), form.DBMemo1->toPlainText()},
    };
    QStringList wrong;
    for (const Text &t : texts) {
        QVERIFY2(!t.text.isEmpty(), qPrintable(t.where));
        const int ink = inkHeight(painted(t.font, t.text, ratio));
        const qreal expected = expectedInk(t.font, t.text, ratio);
        if (!inkMatches(ink, expected))
            wrong << u"%1 (%2): ink %3 px high, expected %4 px"_s.arg(t.where, t.font.family()).arg(ink).arg(expected);
    }
    // The 8-point texts as the window shows them. The label holds nothing but its text; inside
    // their frame or bevel, whose black lines lie within 2 pixels of the edge, so do the others.
    const QList<std::tuple<QWidget *, QString, int>> shown = {{form.Label1, form.Label1->text(), 0},
                                                              {form.Edit2, form.Edit2->text(), 3},
                                                              {form.Button4, form.Button4->text(), 3}};
    for (const auto &[widget, text, frame] : shown) {
        const QImage image = widget->grab().toImage();
        const int inset = qCeil(frame * ratio);
        const int ink = inkHeight(image.copy(image.rect().adjusted(inset, inset, -inset, -inset)));
        const qreal expected = expectedInk(widget->font(), text, ratio);
        if (!inkMatches(ink, expected))
            wrong << u"%1 on screen: ink %2 px high, expected %3 px"_s.arg(widget->objectName()).arg(ink).arg(expected);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(u"at device pixel ratio %1: "_s.arg(ratio) + wrong.join(u"; "_s)));
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
