// platform/num: numbers and dates as the runtime computed and showed them.
//   decimal.hpp         exact decimal fixed point, halves rounded away from zero
//   number_picture.hpp  number pictures ("@n-15.2"): format and read back
//   date_picture.hpp    date pictures ("@D6", "@D17") over day numbers
#pragma once

#include "platform/num/date_picture.hpp"
#include "platform/num/decimal.hpp"
#include "platform/num/number_picture.hpp"
