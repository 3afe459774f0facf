#pragma once

// The paged layout of the app's PDF documents, drawn with QPainter on a QPdfWriter.
//
// A document is a header and a footer repeated on every page and a body that flows over as
// many pages as it needs: blocks that are never cut (a paragraph, a box, a band of figures),
// spacing, and tables whose rows are never cut either and whose header row starts every
// page the table reaches. The pages are counted before anything is drawn, so a footer can
// say "2 / 5".
//
// Everything is measured in points (1/72 inch) on a logical page whose x runs from the
// leading edge of the content area to its trailing edge: the same drawing code serves a
// left-to-right page and a right-to-left one, and only the canvas mirrors it, once.
//
// Drawing is plain CPU work on the caller's thread; a worker may draw once the theme's
// fonts were loaded on the UI thread (PdfFontCache::defaultTheme()).

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "core/pdf/pdf_font_cache.h"

class QPainter;
class QPaintDevice;

namespace varnek {

// The colours of a printed page: paper is white whatever the screen's theme.
struct PdfPalette
{
    static QColor ink() { return QColor(0x21, 0x21, 0x21); }
    static QColor muted() { return QColor(0x75, 0x75, 0x75); }
    static QColor rule() { return QColor(0xBD, 0xBD, 0xBD); }
    static QColor headerFill() { return QColor(0xEE, 0xEE, 0xEE); }
    // The colour at a light tint, for a box or badge behind text of that colour.
    static QColor tint(const QColor& colour, qreal strength = 0.12);
};

enum class PdfAlign { leading, center, trailing };
enum class PdfVAlign { top, center, bottom };
enum class PdfWrap { words, elide };

struct PdfTextStyle
{
    qreal size = 10; // points
    bool bold = false;
    QColor colour = PdfPalette::ink();
    PdfAlign align = PdfAlign::leading;
    PdfVAlign vertical = PdfVAlign::top;
    // Words wrap onto more lines (a word longer than the line is cut where it must be);
    // elided text stays on one line and ends in "…".
    PdfWrap wrap = PdfWrap::words;
};

struct PdfPageInfo
{
    int number = 1; // from 1
    int count = 1;
    // "2 / 5".
    QString label() const;
};

// Measures and draws on one page. Rectangles are logical: x from the leading edge of the
// content area, y from its top, in points.
class PdfCanvas
{
public:
    PdfCanvas(QPaintDevice& device, const PdfTheme& theme, Qt::LayoutDirection direction,
              qreal contentWidth);

    bool rightToLeft() const { return m_direction == Qt::RightToLeft; }
    Qt::LayoutDirection direction() const { return m_direction; }
    qreal contentWidth() const { return m_contentWidth; }
    QFont font(const PdfTextStyle& style) const;

    // Height of the text laid out in `width`; every text goes through PdfTextUtils::prepare.
    qreal textHeight(const QString& text, const PdfTextStyle& style, qreal width) const;
    // Height of one line of the style's font, whatever script a text brings in.
    qreal lineHeight(const PdfTextStyle& style) const;
    // Width of the text on one line.
    qreal textWidth(const QString& text, const PdfTextStyle& style) const;
    void drawText(const QRectF& rect, const QString& text, const PdfTextStyle& style);

    void fillRect(const QRectF& rect, const QColor& colour);
    void strokeRect(const QRectF& rect, const QColor& colour, qreal width = 0.5);
    void roundedRect(const QRectF& rect, qreal radius, const QColor& fill,
                     const QColor& border = QColor());
    void line(QPointF from, QPointF to, const QColor& colour, qreal width = 0.5);
    // Scaled to fit inside the rectangle, proportions kept, at its leading side.
    void drawImage(const QRectF& rect, const QImage& image);

    // Set while the document draws; absent while it measures.
    void setPainter(QPainter* painter) { m_painter = painter; }

private:
    QRectF toDevice(const QRectF& logical) const;
    qreal scale() const { return m_scale; }

    QPaintDevice& m_device;
    PdfTheme m_theme;
    Qt::LayoutDirection m_direction;
    qreal m_contentWidth;
    qreal m_scale; // device units per point
    QPainter* m_painter = nullptr;
};

// Height of a piece at a width, and its drawing into the rectangle it was given.
using PdfMeasure = std::function<qreal(const PdfCanvas& canvas, qreal width)>;
using PdfPaint = std::function<void(PdfCanvas& canvas, const QRectF& area)>;
using PdfPagePaint =
    std::function<void(PdfCanvas& canvas, const QRectF& area, const PdfPageInfo& page)>;

struct PdfTableColumn
{
    QString header;
    qreal flex = 1; // share of the table's width, relative to the other columns
    PdfAlign align = PdfAlign::leading;
};

struct PdfTable
{
    std::vector<PdfTableColumn> columns;
    std::vector<QStringList> rows; // one text per column
    qreal fontSize = 8.5;
    qreal padding = 4;
    QColor lines = PdfPalette::rule();
    QColor headerFill = PdfPalette::headerFill();
};

struct PdfPageSetup
{
    QPageSize size = QPageSize(QPageSize::A4);
    QMarginsF margins = QMarginsF(28, 28, 28, 28); // points
    Qt::LayoutDirection direction = Qt::LeftToRight;
    qreal headerGap = 10; // between the header and the body
    qreal footerGap = 8;  // between the body and the footer
};

class PdfPagedDocument
{
public:
    // Without a theme (its fonts failed to load) the document draws with Qt's default font.
    explicit PdfPagedDocument(PdfPageSetup setup, PdfTheme theme = PdfTheme());
    ~PdfPagedDocument();
    PdfPagedDocument(const PdfPagedDocument&) = delete;
    PdfPagedDocument& operator=(const PdfPagedDocument&) = delete;

    void setTitle(const QString& title);
    void setHeader(PdfMeasure measure, PdfPagePaint paint);
    void setFooter(PdfMeasure measure, PdfPagePaint paint);

    // A piece that is never cut: it moves whole to the next page when it does not fit.
    void addBlock(PdfMeasure measure, PdfPaint paint);
    void addText(const QString& text, const PdfTextStyle& style = {});
    // Space between pieces; none at the top of a page.
    void addSpacing(qreal points);
    void addTable(PdfTable table);

    // Lays the body out on pages, then draws them. Throws std::runtime_error when the
    // document cannot be drawn.
    QByteArray render() const;
    // The number of pages render() draws.
    int pageCount() const;

private:
    struct Item;
    struct Placement;
    std::vector<std::vector<Placement>> paginate(const PdfCanvas& canvas) const;

    PdfPageSetup m_setup;
    PdfTheme m_theme;
    QString m_title;
    PdfMeasure m_headerMeasure;
    PdfPagePaint m_headerPaint;
    PdfMeasure m_footerMeasure;
    PdfPagePaint m_footerPaint;
    std::vector<std::shared_ptr<Item>> m_items;
};

} // namespace varnek
