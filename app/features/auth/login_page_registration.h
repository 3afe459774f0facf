#pragma once

// Puts the login page into the page registry under the name the route table gives the
// login route.

namespace varnek {

class PageRegistry;
class ProviderContainer;

// The page reads its state holders from `container`, which must outlive the pages built.
void registerLoginPage(PageRegistry& registry, ProviderContainer& container);

} // namespace varnek
