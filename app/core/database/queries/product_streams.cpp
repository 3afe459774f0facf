#include "core/database/queries/product_streams.h"

#include <QHash>

namespace varnek {

namespace {

quint64 combine(quint64 running, quint64 value)
{
    return running ^ (value + 0x9e3779b97f4a7c15ULL + (running << 6) + (running >> 2));
}

template <class T>
quint64 part(const T& value)
{
    // Qt's own hashes: the products table's qHash in this namespace would hide them.
    using ::qHash;
    return combine(1, quint64(qHash(value, size_t(0))));
}

// A null takes part as a null: it differs from every value, the empty text and 0 included.
template <class T>
quint64 part(const std::optional<T>& value)
{
    return value ? part(*value) : quint64(0x6e756c6c);
}

template <class... Fields>
quint64 mix(quint64 running, const Fields&... fields)
{
    ((running = combine(running, part(fields))), ...);
    return running;
}

} // namespace

quint64 productFingerprint(const ProductList& products)
{
    quint64 running = quint64(products.size());
    for (const Product& p : products) {
        running = mix(running, p.id, p.name, p.barcode, p.categoryId, p.price, p.wholesalePrice,
                      p.stock, p.available, p.imageUrl, p.imageHash, p.sellByWeight, p.unit,
                      p.deletedAt);
    }
    return running;
}

quint64 inventoryProductFingerprint(const ProductList& products)
{
    quint64 running = productFingerprint(products);
    for (const Product& p : products)
        running = mix(running, p.minStock, p.costPrice, p.lastSaleAt);
    return running;
}

std::shared_ptr<DebouncedListStream<ProductList>> debouncedProducts(
    StreamSource<ProductList> source, ProductFingerprint fingerprint, Scheduler& scheduler)
{
    if (!fingerprint)
        fingerprint = productFingerprint;
    return DebouncedListStream<ProductList>::create(std::move(source), std::move(fingerprint),
                                                    scheduler);
}

void debouncedProducts(Ref& ref, StreamEmitter<ProductList> output,
                       StreamSource<ProductList> source, ProductFingerprint fingerprint,
                       Scheduler& scheduler)
{
    if (!fingerprint)
        fingerprint = productFingerprint;
    debouncedList<ProductList>(ref, std::move(output), std::move(source), std::move(fingerprint),
                               scheduler);
}

} // namespace varnek
