// SheetJS: reads the workbook and turns every sheet into CSV text, as a user dumping it would.
const XLSX = require('xlsx');
const book = XLSX.readFile(process.argv[2], {dense: true});
let length = 0;
for (const name of book.SheetNames) length += XLSX.utils.sheet_to_csv(book.Sheets[name]).length;
console.log(length);
