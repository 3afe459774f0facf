#pragma once

// The screens of the tasks feature, added to the router's page registry at start.

namespace varnek {

class PageRegistry;
class ProviderContainer;

// Registers "TaskHistoryPage" (the route "/tasks/history"). The container must outlive
// every page the registry builds.
void registerTaskPages(PageRegistry& registry, ProviderContainer& container);

} // namespace varnek
