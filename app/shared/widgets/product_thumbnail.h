#pragma once

#include "core/database/tables/products_table.h"

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

namespace varnek {

class AppDatabase;
class Subscription;

// Draws a product's picture wherever a product is shown in a list, grid, sheet or dialog.
// Sources are tried from the cheapest: the row's own bytes, the inline-picture cache, the
// stored file by hash, the legacy path, an inline "data:image/" address; a picture known only
// by its web address is fetched into the store in the background. Until something can be
// drawn the placeholder shows (or nothing, when there is none).
class ProductThumbnail : public QWidget
{
    Q_OBJECT
public:
    enum class Fit { Cover, Contain };

    ProductThumbnail(Product product, int size, Fit fit = Fit::Cover,
                     QWidget* placeholder = nullptr, QWidget* parent = nullptr);
    ~ProductThumbnail() override;

    // A new record for the same or another product (lists re-read their rows).
    void setProduct(Product product);
    const Product& product() const { return m_product; }

    // The decode size: `size`, or in fast performance mode 60 % of it within [96, 150].
    static int decodeSize(int size);

    // Where inline pictures are read from and whose inline-picture ids are watched; the
    // database state holder sets it on every open, nullptr on close.
    static void setDatabase(AppDatabase* database);

    // The process-wide caches (shared with the services that store pictures).
    static void setCachedPath(const QString& hash, const QString& kind, const QString& path);
    static void invalidatePath(const QString& path);
    static void invalidateHash(const QString& hash);
    static void invalidateInline(qint64 productId);
    static void trimCacheForFastMode(bool clearAll = false);

    // What is on screen now, for callers and tests.
    enum class Shown { Nothing, Placeholder, Picture };
    Shown shown() const;
    QImage picture() const { return m_image; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void chooseSource();
    void showPlaceholder();
    void showFallback();
    void decodeBytes(QByteArray bytes, bool fallbackOnError);
    void decodeFile(QString path, bool fallbackOnError);
    void applyDecoded(quint64 generation, QImage image, bool fallbackOnError);
    void loadInline(qint64 productId);
    void resolveHashAsync(QString storeHash);
    void onInlineIdsChanged();

    Product m_product;
    int m_size;
    Fit m_fit;
    QPointer<QWidget> m_placeholder;
    QImage m_image;
    quint64 m_generation = 0;
    bool m_showingPlaceholder = false;
};

} // namespace varnek
