#pragma once

// The one place where the features hand their pages to the router's registry and the
// holders they keep alive to the main shell. Each page is registered only when nothing
// (a test, another build) registered that name before.

namespace varnek {

class PageRegistry;
class ProviderContainer;

void registerFeaturePages(PageRegistry& registry, ProviderContainer& container);

} // namespace varnek
