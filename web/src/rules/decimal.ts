// Exact decimal arithmetic for prices. A number is taken at its shortest decimal text, the one
// `String` gives and that reads back as the same number ("1.005", "18.900000000000002"), so a
// half at the rounding place rounds up even where the binary value lies just below it, and sums
// and products of catalog prices carry no binary error into the rounding.

export interface Decimal {
  units: bigint
  scale: number // value = units × 10^-scale
}

const kDecimalText = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/

// `x` must be finite.
export function decimalOf(x: number): Decimal {
  const [, sign, whole, fraction = '', exponent = '0'] = kDecimalText.exec(String(x))!
  const scale = fraction.length - Number(exponent)
  const digits = BigInt(sign + whole + fraction)
  return scale >= 0 ? { units: digits, scale } : { units: digits * 10n ** BigInt(-scale), scale: 0 }
}

function atScale(d: Decimal, scale: number): bigint {
  return d.units * 10n ** BigInt(scale - d.scale)
}

export function plus(a: Decimal, b: Decimal): Decimal {
  const scale = Math.max(a.scale, b.scale)
  return { units: atScale(a, scale) + atScale(b, scale), scale }
}

export function times(a: Decimal, b: Decimal): Decimal {
  return { units: a.units * b.units, scale: a.scale + b.scale }
}

// Rounded to `places` decimals, an exact half going up (towards positive infinity, as Math.round).
export function rounded(d: Decimal, places: number): Decimal {
  if (d.scale <= places) return { units: atScale(d, places), scale: places }
  const divisor = 10n ** BigInt(d.scale - places)
  let quotient = d.units / divisor
  const twiceRest = 2n * (d.units % divisor)
  if (twiceRest >= divisor) quotient += 1n
  else if (twiceRest < -divisor) quotient -= 1n
  return { units: quotient, scale: places }
}

export function toNumber(d: Decimal): number {
  return Number(toText(d, d.scale, false))
}

// The decimal written with `places` decimals, or with trailing zeros (and a bare point) dropped.
export function toText(d: Decimal, places: number, keepZeros: boolean): string {
  const r = rounded(d, places)
  const negative = r.units < 0n
  const digits = (negative ? -r.units : r.units).toString().padStart(places + 1, '0')
  const whole = digits.slice(0, digits.length - places)
  let fraction = digits.slice(digits.length - places)
  if (!keepZeros) fraction = fraction.replace(/0+$/, '')
  return (negative ? '-' : '') + whole + (fraction ? '.' + fraction : '')
}
