#include "core/pdf/pdf_layout.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <stdexcept>
#include <variant>

#include "core/utils/pdf_text_utils.h"

namespace varnek {

namespace {

// Fine enough that metrics taken on the device match what is drawn to a fraction of a point.
constexpr int kResolution = 300;

Qt::Alignment horizontal(PdfAlign align, Qt::LayoutDirection direction)
{
    // Resolved to an absolute side here, so that nothing mirrors it a second time.
    const bool rtl = direction == Qt::RightToLeft;
    switch (align) {
    case PdfAlign::center: return Qt::AlignHCenter;
    case PdfAlign::trailing: return (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    case PdfAlign::leading: break;
    }
    return (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

// The text laid out in lines of `width` device units; its height is that of all its lines.
struct LaidText
{
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
};

LaidText layOut(const QString& text, const QFont& font, QPaintDevice& device,
                const PdfTextStyle& style, Qt::LayoutDirection direction, qreal width)
{
    LaidText laid;
    QString shown = PdfTextUtils::prepare(text);
    if (style.wrap == PdfWrap::elide)
        shown = QFontMetricsF(font, &device).elidedText(shown, Qt::ElideRight, width);
    laid.layout = std::make_unique<QTextLayout>(shown, font, &device);
    QTextOption option(horizontal(style.align, direction));
    option.setTextDirection(direction);
    option.setWrapMode(style.wrap == PdfWrap::words ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                    : QTextOption::NoWrap);
    laid.layout->setTextOption(option);
    laid.layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = laid.layout->createLine(); line.isValid();
         line = laid.layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    laid.layout->endLayout();
    if (shown.isEmpty())
        y = QFontMetricsF(font, &device).height();
    laid.height = y;
    return laid;
}

} // namespace

QColor PdfPalette::tint(const QColor& colour, qreal strength)
{
    const auto mix = [strength](int c) { return int(255 - (255 - c) * strength + 0.5); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

QString PdfPageInfo::label() const { return QStringLiteral("%1 / %2").arg(number).arg(count); }

// ---------------------------------------------------------------------------------------

PdfCanvas::PdfCanvas(QPaintDevice& device, const PdfTheme& theme, Qt::LayoutDirection direction,
                     qreal contentWidth)
    : m_device(device), m_theme(theme), m_direction(direction), m_contentWidth(contentWidth),
      m_scale(device.logicalDpiX() / 72.0)
{}

QFont PdfCanvas::font(const PdfTextStyle& style) const
{
    QFont f = m_theme.font(style.size, style.bold);
    // Without a theme (its fonts failed to load) the bold font is Qt's plain default.
    if (style.bold)
        f.setBold(true);
    return f;
}

qreal PdfCanvas::textHeight(const QString& text, const PdfTextStyle& style, qreal width) const
{
    return layOut(text, font(style), m_device, style, m_direction, width * m_scale).height
           / m_scale;
}

qreal PdfCanvas::lineHeight(const PdfTextStyle& style) const
{
    return QFontMetricsF(font(style), &m_device).height() / m_scale;
}

qreal PdfCanvas::textWidth(const QString& text, const PdfTextStyle& style) const
{
    return QFontMetricsF(font(style), &m_device).horizontalAdvance(PdfTextUtils::prepare(text))
           / m_scale;
}

void PdfCanvas::drawText(const QRectF& rect, const QString& text, const PdfTextStyle& style)
{
    if (!m_painter)
        return;
    const QRectF box = toDevice(rect);
    const LaidText laid = layOut(text, font(style), m_device, style, m_direction, box.width());
    qreal top = box.top();
    if (style.vertical == PdfVAlign::center)
        top += (box.height() - laid.height) / 2;
    else if (style.vertical == PdfVAlign::bottom)
        top += box.height() - laid.height;
    m_painter->save();
    m_painter->setPen(style.colour);
    laid.layout->draw(m_painter, QPointF(box.left(), top));
    m_painter->restore();
}

void PdfCanvas::fillRect(const QRectF& rect, const QColor& colour)
{
    if (m_painter)
        m_painter->fillRect(toDevice(rect), colour);
}

void PdfCanvas::strokeRect(const QRectF& rect, const QColor& colour, qreal width)
{
    if (!m_painter)
        return;
    m_painter->save();
    m_painter->setPen(QPen(colour, width * m_scale));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(toDevice(rect));
    m_painter->restore();
}

void PdfCanvas::roundedRect(const QRectF& rect, qreal radius, const QColor& fill,
                            const QColor& border)
{
    if (!m_painter)
        return;
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing);
    m_painter->setPen(border.isValid() ? QPen(border, 0.75 * m_scale) : QPen(Qt::NoPen));
    m_painter->setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    m_painter->drawRoundedRect(toDevice(rect), radius * m_scale, radius * m_scale);
    m_painter->restore();
}

void PdfCanvas::line(QPointF from, QPointF to, const QColor& colour, qreal width)
{
    if (!m_painter)
        return;
    const QRectF a = toDevice(QRectF(from, QSizeF(0, 0)));
    const QRectF b = toDevice(QRectF(to, QSizeF(0, 0)));
    m_painter->save();
    m_painter->setPen(QPen(colour, width * m_scale));
    m_painter->drawLine(a.topLeft(), b.topLeft());
    m_painter->restore();
}

void PdfCanvas::drawImage(const QRectF& rect, const QImage& image)
{
    if (!m_painter || image.isNull() || rect.isEmpty())
        return;
    const QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
    m_painter->save();
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->drawImage(toDevice(QRectF(rect.topLeft(), fitted)), image);
    m_painter->restore();
}

QRectF PdfCanvas::toDevice(const QRectF& logical) const
{
    const qreal x = rightToLeft() ? m_contentWidth - logical.right() : logical.left();
    return QRectF(x * m_scale, logical.top() * m_scale, logical.width() * m_scale,
                  logical.height() * m_scale);
}

// ---------------------------------------------------------------------------------------

namespace {

struct BlockItem
{
    PdfMeasure measure;
    PdfPaint paint;
};

struct SpacingItem
{
    qreal points = 0;
};

struct TableItem
{
    PdfTable table;

    std::vector<qreal> columnWidths(qreal width) const
    {
        qreal total = 0;
        for (const PdfTableColumn& c : table.columns)
            total += std::max<qreal>(c.flex, 0);
        std::vector<qreal> widths;
        for (const PdfTableColumn& c : table.columns)
            widths.push_back(total > 0 ? width * std::max<qreal>(c.flex, 0) / total
                                       : width / qreal(table.columns.size()));
        return widths;
    }
    PdfTextStyle cellStyle(std::size_t column, bool header) const
    {
        PdfTextStyle style;
        style.size = table.fontSize;
        style.bold = header;
        style.align = table.columns[column].align;
        style.vertical = PdfVAlign::center;
        return style;
    }
    qreal rowHeight(const PdfCanvas& canvas, const QStringList& cells,
                    const std::vector<qreal>& widths, bool header) const
    {
        qreal height = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const QString text = c < std::size_t(cells.size()) ? cells[qsizetype(c)] : QString();
            height = std::max(height,
                              canvas.textHeight(text, cellStyle(c, header),
                                                std::max<qreal>(widths[c] - 2 * table.padding, 1)));
        }
        return height + 2 * table.padding;
    }
    QStringList headers() const
    {
        QStringList texts;
        for (const PdfTableColumn& c : table.columns)
            texts << c.header;
        return texts;
    }
    void paintRow(PdfCanvas& canvas, const QStringList& cells, const std::vector<qreal>& widths,
                  qreal top, qreal height, bool header) const
    {
        qreal x = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const QRectF cell(x, top, widths[c], height);
            if (header)
                canvas.fillRect(cell, table.headerFill);
            canvas.strokeRect(cell, table.lines, 0.5);
            const QString text = c < std::size_t(cells.size()) ? cells[qsizetype(c)] : QString();
            canvas.drawText(
                cell.adjusted(table.padding, table.padding, -table.padding, -table.padding), text,
                cellStyle(c, header));
            x += widths[c];
        }
    }
};

} // namespace

struct PdfPagedDocument::Item
{
    std::variant<BlockItem, SpacingItem, TableItem> kind;
};

// A piece on a page: a block, or a run of a table's rows under its header row.
struct PdfPagedDocument::Placement
{
    const Item* item = nullptr;
    qreal top = 0;
    qreal height = 0;
    std::size_t firstRow = 0;
    std::size_t endRow = 0;
    std::vector<qreal> rowHeights; // of firstRow..endRow, then the header row's last
};

PdfPagedDocument::PdfPagedDocument(PdfPageSetup setup, PdfTheme theme)
    : m_setup(std::move(setup)), m_theme(std::move(theme))
{}

PdfPagedDocument::~PdfPagedDocument() = default;

void PdfPagedDocument::setTitle(const QString& title) { m_title = title; }

void PdfPagedDocument::setHeader(PdfMeasure measure, PdfPagePaint paint)
{
    m_headerMeasure = std::move(measure);
    m_headerPaint = std::move(paint);
}

void PdfPagedDocument::setFooter(PdfMeasure measure, PdfPagePaint paint)
{
    m_footerMeasure = std::move(measure);
    m_footerPaint = std::move(paint);
}

void PdfPagedDocument::addBlock(PdfMeasure measure, PdfPaint paint)
{
    m_items.push_back(
        std::make_shared<Item>(Item{BlockItem{std::move(measure), std::move(paint)}}));
}

void PdfPagedDocument::addText(const QString& text, const PdfTextStyle& style)
{
    addBlock([text, style](const PdfCanvas& canvas,
                           qreal width) { return canvas.textHeight(text, style, width); },
             [text, style](PdfCanvas& canvas, const QRectF& area) {
                 canvas.drawText(area, text, style);
             });
}

void PdfPagedDocument::addSpacing(qreal points)
{
    m_items.push_back(std::make_shared<Item>(Item{SpacingItem{points}}));
}

void PdfPagedDocument::addTable(PdfTable table)
{
    if (table.columns.empty())
        throw std::invalid_argument("A PDF table needs at least one column");
    m_items.push_back(std::make_shared<Item>(Item{TableItem{std::move(table)}}));
}

namespace {

struct PageFrame
{
    qreal width = 0;
    qreal height = 0; // of the content area
    qreal headerHeight = 0;
    qreal footerHeight = 0;
    qreal bodyTop = 0;
    qreal bodyHeight = 0;
};

PageFrame frameOf(const PdfPageSetup& setup, const PdfCanvas& canvas, const PdfMeasure& header,
                  const PdfMeasure& footer)
{
    const QPageLayout layout(setup.size, QPageLayout::Portrait, setup.margins, QPageLayout::Point);
    const QRectF content = layout.paintRect(QPageLayout::Point);
    PageFrame frame;
    frame.width = content.width();
    frame.height = content.height();
    if (header)
        frame.headerHeight = header(canvas, frame.width);
    if (footer)
        frame.footerHeight = footer(canvas, frame.width);
    frame.bodyTop = header ? frame.headerHeight + setup.headerGap : 0;
    const qreal bottom = footer ? frame.height - frame.footerHeight - setup.footerGap
                                : frame.height;
    frame.bodyHeight = bottom - frame.bodyTop;
    if (frame.bodyHeight < 1)
        throw std::runtime_error("The PDF header and footer leave no room for the body");
    return frame;
}

std::unique_ptr<QPdfWriter> writerFor(QIODevice& out, const PdfPageSetup& setup,
                                      const QString& title)
{
    auto writer = std::make_unique<QPdfWriter>(&out);
    writer->setResolution(kResolution);
    writer->setPageLayout(
        QPageLayout(setup.size, QPageLayout::Portrait, setup.margins, QPageLayout::Point));
    if (!title.isEmpty())
        writer->setTitle(title);
    return writer;
}

} // namespace

std::vector<std::vector<PdfPagedDocument::Placement>> PdfPagedDocument::paginate(
    const PdfCanvas& canvas) const
{
    const PageFrame frame = frameOf(m_setup, canvas, m_headerMeasure, m_footerMeasure);
    const qreal limit = frame.bodyHeight;
    std::vector<std::vector<Placement>> pages(1);
    qreal y = 0;
    const auto newPage = [&] {
        pages.emplace_back();
        y = 0;
    };

    for (const std::shared_ptr<Item>& item : m_items) {
        if (const auto* spacing = std::get_if<SpacingItem>(&item->kind)) {
            if (y > 0)
                y += spacing->points;
            if (y >= limit)
                newPage();
        } else if (const auto* block = std::get_if<BlockItem>(&item->kind)) {
            const qreal h = block->measure ? block->measure(canvas, frame.width) : 0;
            if (y > 0 && y + h > limit)
                newPage();
            pages.back().push_back(Placement{item.get(), y, h, 0, 0, {}});
            y += h;
        } else {
            const auto& table = std::get<TableItem>(item->kind);
            const std::vector<qreal> widths = table.columnWidths(frame.width);
            const qreal headerHeight = table.rowHeight(canvas, table.headers(), widths, true);
            std::vector<qreal> heights;
            for (const QStringList& row : table.table.rows)
                heights.push_back(table.rowHeight(canvas, row, widths, false));
            std::size_t next = 0;
            do {
                // A header never stands at the foot of a page without a row under it.
                const qreal first = next < heights.size() ? heights[next] : 0;
                if (y > 0 && y + headerHeight + first > limit)
                    newPage();
                Placement run{item.get(), y, headerHeight, next, next, {}};
                // A row taller than a whole page still goes alone on one and is cut there.
                while (next < heights.size()
                       && (next == run.firstRow || run.top + run.height + heights[next] <= limit)) {
                    run.height += heights[next];
                    run.rowHeights.push_back(heights[next]);
                    ++next;
                }
                run.endRow = next;
                run.rowHeights.push_back(headerHeight);
                y = run.top + run.height;
                pages.back().push_back(std::move(run));
                if (next < heights.size())
                    newPage();
            } while (next < heights.size());
        }
    }
    return pages;
}

int PdfPagedDocument::pageCount() const
{
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    const auto writer = writerFor(scratch, m_setup, m_title);
    const QPageLayout layout = writer->pageLayout();
    const PdfCanvas canvas(*writer, m_theme, m_setup.direction,
                           layout.paintRect(QPageLayout::Point).width());
    return int(paginate(canvas).size());
}

QByteArray PdfPagedDocument::render() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        const auto writer = writerFor(buffer, m_setup, m_title);
        PdfCanvas canvas(*writer, m_theme, m_setup.direction,
                         writer->pageLayout().paintRect(QPageLayout::Point).width());
        // First pass: where every piece goes, so that each page knows the page count.
        const auto pages = paginate(canvas);
        const PageFrame frame = frameOf(m_setup, canvas, m_headerMeasure, m_footerMeasure);

        QPainter painter;
        if (!painter.begin(writer.get()))
            throw std::runtime_error("Cannot draw the PDF document");
        painter.setLayoutDirection(m_setup.direction);
        canvas.setPainter(&painter);
        const int count = int(pages.size());
        for (int p = 0; p < count; ++p) {
            if (p > 0 && !writer->newPage())
                throw std::runtime_error("Cannot start a new PDF page");
            const PdfPageInfo info{p + 1, count};
            if (m_headerPaint)
                m_headerPaint(canvas, QRectF(0, 0, frame.width, frame.headerHeight), info);
            if (m_footerPaint)
                m_footerPaint(
                    canvas,
                    QRectF(0, frame.height - frame.footerHeight, frame.width, frame.footerHeight),
                    info);
            painter.save();
            // A piece too tall for a page is cut at the body's edges, never drawn over the
            // header or the footer.
            const qreal scale = writer->logicalDpiX() / 72.0;
            painter.setClipRect(
                QRectF(0, frame.bodyTop * scale, frame.width * scale, frame.bodyHeight * scale));
            for (const Placement& placed : pages[std::size_t(p)]) {
                const qreal top = frame.bodyTop + placed.top;
                if (const auto* block = std::get_if<BlockItem>(&placed.item->kind)) {
                    if (block->paint)
                        block->paint(canvas, QRectF(0, top, frame.width, placed.height));
                } else if (const auto* table = std::get_if<TableItem>(&placed.item->kind)) {
                    const std::vector<qreal> widths = table->columnWidths(frame.width);
                    const qreal headerHeight = placed.rowHeights.back();
                    table->paintRow(canvas, table->headers(), widths, top, headerHeight, true);
                    qreal y = top + headerHeight;
                    for (std::size_t r = placed.firstRow; r < placed.endRow; ++r) {
                        const qreal h = placed.rowHeights[r - placed.firstRow];
                        table->paintRow(canvas, table->table.rows[r], widths, y, h, false);
                        y += h;
                    }
                }
            }
            painter.restore();
        }
        canvas.setPainter(nullptr);
        if (!painter.end())
            throw std::runtime_error("Cannot finish the PDF document");
    }
    return bytes;
}

} // namespace varnek
