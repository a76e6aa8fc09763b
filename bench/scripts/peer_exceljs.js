// exceljs's streaming reader: every row of every worksheet.
const ExcelJS = require('exceljs');

async function main() {
  let cells = 0;
  const reader = new ExcelJS.stream.xlsx.WorkbookReader(process.argv[2], {
    sharedStrings: 'cache', styles: 'cache', worksheets: 'emit', hyperlinks: 'ignore'});
  for await (const sheet of reader) {
    for await (const row of sheet) cells += row.cellCount;
  }
  console.log(cells);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
