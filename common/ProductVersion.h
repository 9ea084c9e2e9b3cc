#pragma once

// The product's version, given once as VERSION in its caskerel_add_product call: the build passes it
// to the plug-in wrappers (the version hosts read) and, as CASKEREL_PRODUCT_VERSION, to the
// product's code for its window, its manual's name and the version attribute of its files.
#ifndef CASKEREL_PRODUCT_VERSION
    #error "CASKEREL_PRODUCT_VERSION is set by caskerel_add_product for the product's code"
#endif
