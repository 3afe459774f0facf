#pragma once

namespace varnek {

class ProviderContainer;

// Puts the employees page into the page registry under its screen name, so "/employees"
// opens it. Call before the router is first read.
void registerEmployeesPage(ProviderContainer& container);

} // namespace varnek
