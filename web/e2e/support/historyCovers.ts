import type { HistoryCover } from '../../src/api/types.ts'
import { makeHistoryCover, makeSummary } from '../../src/store/testing/studioFixtures.ts'

const kCoverImages = ['tpl_cutout_001.webp', 'tpl_cutout_002.webp', 'tpl_cutout_003.webp']
const kRatios = ['3:4', '16:9', '9:16', '4:3']

// The two projects the generated covers belong to.
export const kHistoryProjects = [
  makeSummary('proj_a', { name: '科技号选题' }),
  makeSummary('proj_b', { name: '美妆号' }),
]

// `count` covers, newest first, titled "封面 {n}" from n = count - 1 down to 0: even numbers in
// the first project, odd ones in the second, ratios in turn 3:4, 16:9, 9:16, 4:3 by n modulo 4.
export function generatedCovers(count: number): HistoryCover[] {
  return Array.from({ length: count }, (_, index) => {
    const number = count - 1 - index
    const project = kHistoryProjects[number % 2]
    return makeHistoryCover(`his_${number}`, {
      titleSnapshot: `封面 ${number}`,
      projectIdSnapshot: project.id,
      projectNameSnapshot: project.name,
      aspectRatio: kRatios[number % kRatios.length],
      localFilePath: `/builtin/templates/${kCoverImages[number % kCoverImages.length]}`,
      createdAt: 1_764_000_000 + number,
    })
  })
}
