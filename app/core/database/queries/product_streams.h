#pragma once

// Product lists for the catalogue, inventory, till and menu screens, calmed like the other
// table streams and without the lists that would redraw nothing: a list goes on only when
// the fields the screen shows changed, as judged by a fingerprint of those fields.

#include <functional>
#include <memory>

#include "core/database/queries/product_queries.h"
#include "core/database/table_tick.h"

namespace varnek {

using ProductFingerprint = std::function<quint64(const ProductList&)>;

// The fields every product screen shows: id, name, barcode, category, price, wholesale
// price, stock, availability, image url and hash, sale by weight, unit and deletion time.
// Any other field (description, other prices, image bytes, kitchen marks) leaves it alone.
quint64 productFingerprint(const ProductList& products);
// Those and what the inventory also shows: minimum stock, cost price and last sale time.
quint64 inventoryProductFingerprint(const ProductList& products);

// The calmed stream over `source` (a product watch, such as watchProductsLite); it
// subscribes when its listener arrives and stops for good when the listener cancels.
std::shared_ptr<DebouncedListStream<ProductList>> debouncedProducts(
    StreamSource<ProductList> source, ProductFingerprint fingerprint = productFingerprint,
    Scheduler& scheduler = Scheduler::qtTimers());

// The same for a stream provider's recipe: it listens at once and stops when the provider
// is disposed.
void debouncedProducts(Ref& ref, StreamEmitter<ProductList> output,
                       StreamSource<ProductList> source,
                       ProductFingerprint fingerprint = productFingerprint,
                       Scheduler& scheduler = Scheduler::qtTimers());

} // namespace varnek
